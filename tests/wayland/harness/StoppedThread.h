#pragma once
// One thread of a program under test held stopped while the rest of it runs, as a loaded machine
// can keep any thread off the processor for a while: stopped through ptrace while it waits in
// poll (so it holds nothing the other threads wait for), and let go again.

#include <sys/types.h>

#include <string>

namespace wayland_test {

class StoppedThread {
public:
    // Stops the thread of `pid` named `name` (as /proc gives it) once it is waiting in poll.
    // Throws std::runtime_error if there is no such thread or it cannot be stopped there.
    StoppedThread(pid_t pid, const std::string& name);
    // Lets it go on (or takes its end, if the program ended meanwhile).
    ~StoppedThread();
    StoppedThread(const StoppedThread&) = delete;
    StoppedThread& operator=(const StoppedThread&) = delete;

private:
    pid_t thread_ = 0;
};

}
