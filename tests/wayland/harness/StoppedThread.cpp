#include "harness/StoppedThread.h"

#include "harness/Deadline.h"

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wayland_test {

namespace {

pid_t ThreadNamed(pid_t pid, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
}

// Whether the stopped thread was in poll (its system call's number leads /proc's line).
bool InPoll(pid_t pid, pid_t thread)
{
    std::ifstream line("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    line >> number;
    return number == SYS_poll || number == SYS_ppoll;
}

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("cannot stop the program's thread: ") + what + ": " + std::strerror(errno));
}

}

StoppedThread::StoppedThread(pid_t pid, const std::string& name)
{
    const pid_t thread = ThreadNamed(pid, name);
    if (!thread)
        throw std::runtime_error("the program has no thread named " + name);
    if (ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0)
        Fail("PTRACE_SEIZE");
    thread_ = thread;
    const window_test::Deadline deadline { window_test::patience };
    for (;;) {
        int status = 0;
        if (ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0 || waitpid(thread, &status, __WALL) != thread)
            Fail("PTRACE_INTERRUPT");
        if (InPoll(pid, thread))
            return;
        // Somewhere else (reading, say): let it go back to its wait and try again.
        if (ptrace(PTRACE_CONT, thread, nullptr, nullptr) != 0)
            Fail("PTRACE_CONT");
        if (deadline.Passed())
            throw std::runtime_error("the program's " + name + " thread never waited in poll");
        window_test::PollPause();
    }
}

StoppedThread::~StoppedThread()
{
    if (ptrace(PTRACE_DETACH, thread_, nullptr, nullptr) == 0)
        return;
    // Gone with the program: its end is the tracer's to take, or the program's never is.
    const window_test::Deadline deadline { window_test::patience };
    while (waitpid(thread_, nullptr, __WALL | WNOHANG) == 0 && !deadline.Passed())
        window_test::PollPause();
}

}
