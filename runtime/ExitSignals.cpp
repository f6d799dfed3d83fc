#include "runtime/ExitSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace runtime {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any normal exit, which asks the display server for a few things.
constexpr auto exitGrace = std::chrono::seconds { 5 };
// After a further signal: an exit that still has not finished waits on a display that does not answer.
constexpr auto graceAfterAnother = std::chrono::seconds { 1 };

std::atomic<EndAtOnce> endAtOnce { nullptr };
// Set once, by whichever comes first: the normal exit being done, or the watcher forcing one.
std::atomic<bool> settled { false };
std::atomic<int> watchedFd { -1 }; // the watcher's eventfd, once it runs

sigset_t ExitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Before main(): a signal in the first milliseconds after exec must not kill the program.
[[gnu::constructor(101)]] void BlockExitSignalsAtLoad() { BlockExitSignals(); }

int SignalFd()
{
    static const int fd = [] {
        const sigset_t set = ExitSignalSet();
        return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    }();
    return fd;
}

// Waits for a signal until the deadline; false once it has passed.
bool WaitForAnother(const sigset_t& set, Clock::time_point deadline)
{
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout { static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count()) };
        if (sigtimedwait(&set, nullptr, &timeout) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Watch(sigset_t set, int fd)
{
    int signal = 0;
    while (sigwait(&set, &signal) != 0) { }
    const std::uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);

    auto deadline = Clock::now() + exitGrace;
    while (WaitForAnother(set, deadline))
        deadline = std::min(deadline, Clock::now() + graceAfterAnother);
    if (!settled.exchange(true))
        EndNow("the display does not answer: ended without waiting for it");
}

}

void BlockExitSignals()
{
    const sigset_t set = ExitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A display server that hangs up is reported as a lost connection, not by a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

void WatchExitSignals(EndAtOnce end)
{
    endAtOnce = end;
    if (watchedFd >= 0)
        return;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return;
    try {
        std::thread(Watch, ExitSignalSet(), fd).detach();
        watchedFd = fd;
    } catch (const std::system_error&) {
        close(fd); // the signals stay on the signalfd
    }
}

void ExitFinished()
{
    // Too late: the watcher is ending the process, with status 1, and must not be raced to a 0.
    if (settled.exchange(true))
        for (;;)
            pause();
}

void EndNow(const char* reason)
{
    if (const auto end = endAtOnce.load())
        end(reason);
    std::abort(); // main() gives the way to end before any host can fail
}

int ExitSignalFd()
{
    const int watched = watchedFd;
    return watched >= 0 ? watched : SignalFd();
}

bool TakeExitSignals()
{
    bool taken = false;
    if (const int watched = watchedFd; watched >= 0) {
        std::uint64_t count = 0;
        taken = read(watched, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    } else {
        signalfd_siginfo info;
        while (SignalFd() >= 0 && read(SignalFd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            taken = true;
    }
    return taken;
}

}
