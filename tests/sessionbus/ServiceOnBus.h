#pragma once
// A stand-in service, or a desktop's own helper, run on private buses for one test; the lines it
// prints say what it saw.

#include "harness/ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sessionbus_test {

class ServiceOnBus {
public:
    // Starts command with the given buses ("NAME=address" entries, added to the test's own
    // environment less its buses and display) and waits for a line that holds ready. Throws
    // std::runtime_error, with what it printed, if none comes.
    ServiceOnBus(
        const std::vector<std::string>& command, const std::vector<std::string>& buses, const std::string& ready);

    [[nodiscard]] std::string Lines() const { return lines_.Contents(); }
    // Passes once a line that holds text has come.
    testing::AssertionResult Saw(const std::string& text);

private:
    window_test::CaptureFile lines_ { "service-lines" };
    std::unique_ptr<window_test::ChildProcess> process_;
};

} // namespace sessionbus_test
