#pragma once
// A private Xvfb for one test: it picks a free display number itself, so tests can run in parallel.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"

#include <memory>
#include <string>
#include <vector>

namespace window_test {

// How a test wants its server set up, where the usual one will not do.
struct XvfbOptions {
    int depth = 24;
    std::vector<std::string> arguments; // added to Xvfb's command line, e.g. {"-auth", path}
    std::vector<std::string> wrapper;   // a command that runs Xvfb, e.g. {"/usr/bin/unshare", "--ipc"}
};

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size (at depth 24 unless asked otherwise) and
    // returns once it accepts connections. Throws std::runtime_error, with what Xvfb printed,
    // if it does not come up.
    explicit XvfbServer(ScreenSize size, const XvfbOptions& options = {});
    ~XvfbServer(); // stops it by its pid
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    [[nodiscard]] int DisplayNumber() const { return display_number_; }
    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }
    [[nodiscard]] ScreenSize Size() const { return size_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    [[nodiscard]] pid_t Pid() const { return process_->Pid(); }

private:
    ScreenSize size_;
    CaptureFile log_ { "xvfb-log" };
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
};

} // namespace window_test
