#pragma once
// Starting and ending the processes a test owns (Xvfb, the program), always by their pid.

#include "harness/Deadline.h"

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace window_test {

struct ExitStatus {
    bool signalled = false; // true: value is the signal that ended the process; false: its exit code
    int value = 0;

    static ExitStatus Code(int code) { return { false, code }; }
    static ExitStatus Signal(int signal) { return { true, signal }; }
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct ChildSetup {
    std::vector<std::string> command;     // command[0] is the path to run
    std::vector<std::string> environment; // "NAME=value" entries, the whole environment
    int stdout_fd = -1;                   // where the child's stdout and stderr go; -1 leaves them alone
    int stderr_fd = -1;
    int inherited_fd = -1; // one more descriptor the child keeps open, or -1
};

// A running child process. It dies with the test process, and is killed when this is destroyed.
class ChildProcess {
public:
    // Throws std::runtime_error if the command cannot be started.
    explicit ChildProcess(const ChildSetup& setup);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t Pid() const { return pid_; }

    // The status once the process has ended, without waiting; nullopt while it runs.
    std::optional<ExitStatus> Poll();
    std::optional<ExitStatus> WaitForExit(milliseconds timeout = patience);

    // Sends signal, and waits for the end; falls back to SIGKILL if it does not come.
    ExitStatus Stop(int signal);

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// The test process's environment without the given variables.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

// An anonymous in-memory file, e.g. to collect a child's output; closed on destruction.
class CaptureFile {
public:
    explicit CaptureFile(const char* name);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] std::string Contents() const;

private:
    int fd_ = -1;
};

} // namespace window_test
