#include "runtime/ExitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace runtime {

namespace {

// Long enough for any normal exit, which asks the display server for a few things.
constexpr time_t exitGraceSeconds = 5;
// After a further signal: an exit that still has not finished waits on a display that does not answer.
constexpr time_t graceAfterAnotherSeconds = 1;

std::atomic<EndAtOnce> endAtOnce { nullptr };
// Set once, by whichever comes first: the normal exit being done, or the forced end.
std::atomic<bool> settled { false };
std::atomic<bool> signalled { false };
// Made readable by the handler; -1 when the kernel gave none, and the signals are blocked and
// read from a signalfd instead.
int eventFd = -1;
// The forced end's timer, once WatchExitSignals has made it; its expiry is a signal too.
std::atomic<bool> haveTimer { false };
timer_t forcedEndTimer {};
int timerSignal = 0;

sigset_t ExitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

int SignalFd()
{
    static const int fd = [] {
        const sigset_t set = ExitSignalSet();
        return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    }();
    return fd;
}

// Without an eventfd: the signals wait, blocked, on a signalfd. Threads started later inherit
// the mask.
void BlockExitSignals()
{
    const sigset_t set = ExitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The forced end is due in `seconds`, or sooner when it already was.
void ForceEndWithin(time_t seconds)
{
    if (!haveTimer)
        return;
    itimerspec left {};
    if (timer_gettime(forcedEndTimer, &left) == 0 && (left.it_value.tv_sec || left.it_value.tv_nsec)
        && left.it_value.tv_sec < seconds)
        return;
    const itimerspec due { .it_interval = {}, .it_value = { .tv_sec = seconds, .tv_nsec = 0 } };
    timer_settime(forcedEndTimer, 0, &due, nullptr);
}

// Runs in whichever thread the kernel picks, interrupting whatever it does: only
// async-signal-safe calls, errno kept.
void OnExitSignal(int /*signal*/)
{
    const int saved = errno;
    const std::uint64_t one = 1;
    (void)!write(eventFd, &one, sizeof one);
    if (!settled)
        ForceEndWithin(signalled.exchange(true) ? graceAfterAnotherSeconds : exitGraceSeconds);
    errno = saved;
}

void OnTimer(int /*signal*/, siginfo_t* info, void* /*context*/)
{
    // The same signal sent by anyone else is not the timer's.
    if (info->si_code != SI_TIMER || !haveTimer)
        return;
    if (!settled.exchange(true))
        EndNow("the display does not answer: ended without waiting for it");
}

// Before main(): a signal in the first milliseconds after exec must not kill the program. A
// handler rather than a thread of its own: the program's start-up pays for no thread, and
// the interrupted calls restart.
[[gnu::constructor(101)]] void TakeExitSignalsAtLoad()
{
    // A display server that hangs up is reported as a lost connection, not by a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd < 0) {
        BlockExitSignals();
        return;
    }
    struct sigaction action { };
    action.sa_handler = OnExitSignal;
    action.sa_mask = ExitSignalSet(); // one at a time, so the timer is armed by one of them
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
}

}

void WatchExitSignals(EndAtOnce end)
{
    endAtOnce = end;
    if (haveTimer || eventFd < 0)
        return;
    timerSignal = SIGRTMIN;
    struct sigaction action { };
    action.sa_sigaction = OnTimer;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (sigaction(timerSignal, &action, nullptr) != 0)
        return;
    sigevent expiry {};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = timerSignal;
    if (timer_create(CLOCK_MONOTONIC, &expiry, &forcedEndTimer) == 0)
        haveTimer = true;
}

void ExitFinished()
{
    // Too late: the forced end is under way, with status 1, and must not be raced to a 0.
    if (settled.exchange(true))
        for (;;)
            pause();
    if (haveTimer) {
        const itimerspec disarmed {};
        timer_settime(forcedEndTimer, 0, &disarmed, nullptr);
    }
}

void EndNow(const char* reason)
{
    if (const auto end = endAtOnce.load())
        end(reason);
    std::abort(); // main() gives the way to end before any host can fail
}

int ExitSignalFd() { return eventFd >= 0 ? eventFd : SignalFd(); }

// The handler sets `signalled` after it has made the eventfd readable; signals read from a
// signalfd leave no such mark.
bool ExitSignalMayHaveCome() { return eventFd < 0 || signalled.load(std::memory_order_acquire); }

bool TakeExitSignals()
{
    bool taken = false;
    if (eventFd >= 0) {
        std::uint64_t count = 0;
        taken = read(eventFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    } else {
        signalfd_siginfo info;
        while (SignalFd() >= 0 && read(SignalFd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            taken = true;
    }
    return taken;
}

}
