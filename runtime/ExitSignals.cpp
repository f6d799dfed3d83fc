#include "runtime/ExitSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace runtime {

namespace {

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

}

void BlockExitSignals()
{
    const sigset_t set = ExitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A display server that hangs up is reported as a lost connection, not by a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

int ExitSignalFd()
{
    static const int fd = [] {
        const sigset_t set = ExitSignalSet();
        return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    }();
    return fd;
}

bool TakeExitSignals()
{
    const int fd = ExitSignalFd();
    bool taken = false;
    signalfd_siginfo info;
    while (fd >= 0 && read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        taken = true;
    return taken;
}

}
