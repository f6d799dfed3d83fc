#pragma once
// The real displaytest binary, run as a user would, with its output collected.

#include "harness/ChildProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window_test {

// How a test starts the program, where the plain start will not do.
struct ProgramOptions {
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value" entries added to the clean environment
    std::vector<std::string> wrapper;     // a command that runs it, e.g. {"/usr/bin/prlimit", "--nofile=5"}
};

class ProgramUnderTest {
public:
    // Starts the binary with DISPLAY set to display, or with no DISPLAY at all if it is nullopt.
    // Throws std::runtime_error if it cannot be started.
    explicit ProgramUnderTest(
        const std::optional<std::string>& display, const std::vector<std::string>& arguments = {});
    ProgramUnderTest(const std::optional<std::string>& display, const ProgramOptions& options);
    // Starts the binary behind launcher (a command that runs the rest of its command line, e.g. as
    // another user, or nothing) in exactly the given environment.
    ProgramUnderTest(const std::vector<std::string>& launcher, const std::vector<std::string>& environment);
    // Kills it if it is still running.
    ~ProgramUnderTest() = default;

    // The program to run: the build tree's, or an installed one named by DISPLAYTEST_PROGRAM.
    // Run as root from a build tree in a folder closed to others (a checkout in a private
    // temporary folder), a copy of the program and its host modules in a folder open to all:
    // a test user that root starts the program as (with root's rights kept until the program
    // runs, as setpriv does) could run it, but the program could not read its own modules.
    [[nodiscard]] static std::string Path();

    [[nodiscard]] pid_t Pid() const { return process_.Pid(); }
    [[nodiscard]] std::optional<ExitStatus> Ended() { return process_.Poll(); } // nullopt while it runs
    std::optional<ExitStatus> WaitForExit(milliseconds timeout = patience) { return process_.WaitForExit(timeout); }
    [[nodiscard]] std::string Stdout() const { return stdout_.Contents(); }
    [[nodiscard]] std::string Stderr() const { return stderr_.Contents(); }

    // Passes if it is still running; otherwise says how it ended and what it printed.
    testing::AssertionResult IsRunning();
    // Waits for it to end and passes if it ended with expected.
    testing::AssertionResult EndsWith(ExitStatus expected, milliseconds timeout = patience);
    // Waits for it to end with status 1, having printed nothing on stdout and, on stderr, one
    // line that starts with prefix and goes on to give a reason.
    testing::AssertionResult FailsInOneLine(std::string_view prefix = "displaytest: ", milliseconds timeout = patience);
    // What it printed, for failure messages.
    [[nodiscard]] std::string Output() const;

private:
    CaptureFile stdout_ { "program-stdout" };
    CaptureFile stderr_ { "program-stderr" };
    ChildProcess process_;
};

} // namespace window_test
