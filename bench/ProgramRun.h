#pragma once
// One program measured end to end, running on the X server under test with its output kept.

#include "harness/ChildProcess.h"

#include <csignal>

#include <string>
#include <vector>

namespace bench {

class ProgramRun {
public:
    // Starts command[0] (a full path) with DISPLAY set to display and nothing else that could
    // point it at another screen. Throws std::runtime_error if it cannot be started.
    ProgramRun(const std::vector<std::string>& command, const std::string& display);
    // Starts command[0] in exactly this environment.
    ProgramRun(const std::vector<std::string>& command, std::vector<std::string> environment);

    [[nodiscard]] pid_t Pid() const { return process_.Pid(); }
    [[nodiscard]] bool Running() { return !process_.Poll().has_value(); }
    // Whether it has ended by now, without reaping it: the moment is precise to the kernel's
    // wake-up (a pidfd), not to a polling interval.
    [[nodiscard]] bool HasEnded();
    // Ends it with SIGTERM, as a session ending would; how it ended.
    window_test::ExitStatus Stop() { return process_.Stop(SIGTERM); }
    // What it printed, for error messages.
    [[nodiscard]] std::string Output() const;

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun();

private:
    window_test::CaptureFile output_ { "program-output" };
    window_test::ChildProcess process_;
    int pidfd_ = -1;
};

// The full path of a command found on PATH; throws std::runtime_error if there is none.
[[nodiscard]] std::string FindOnPath(const std::string& name);

}
