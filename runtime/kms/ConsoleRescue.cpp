#include "runtime/kms/ConsoleRescue.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <utility>

namespace runtime {

namespace {

std::atomic<int> armedFd { -1 };
std::atomic<int> savedKeyboardMode { K_XLATE };

// Every signal whose default action ends the process, but those the exit signals and the
// terminal's own switching take through signalfd.
constexpr std::array fatalSignals { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR, SIGSTKFLT, SIGIO };

std::array<struct sigaction, fatalSignals.size()> previousActions {};
std::terminate_handler previousTerminate = nullptr;

// Room to run the handler when the fault is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

void OnFatalSignal(int signal)
{
    RescueConsole();
    // Whoever had the signal before (the default action, a sanitizer's report) gets it now.
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

[[noreturn]] void OnTerminate()
{
    RescueConsole();
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

void InstallOnce()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        const stack_t ours { .ss_sp = alternateStack, .ss_flags = 0, .ss_size = sizeof alternateStack };
        sigaltstack(&ours, nullptr);
    }
    struct sigaction action { };
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        sigaction(fatalSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction(fatalSignals[i], &action, nullptr);
    }
    std::atexit(RescueConsole);
    previousTerminate = std::set_terminate(OnTerminate);
}

}

void ArmConsoleRescue(int terminalFd, int keyboardMode)
{
    savedKeyboardMode = keyboardMode;
    armedFd = terminalFd;
    InstallOnce();
}

void DisarmConsoleRescue() { armedFd = -1; }

void RescueConsole()
{
    const int fd = armedFd.exchange(-1);
    if (fd < 0)
        return;
    ioctl(fd, KDSETMODE, KD_TEXT);
    ioctl(fd, KDSKBMODE, savedKeyboardMode.load());
    vt_mode automatic {};
    automatic.mode = VT_AUTO;
    ioctl(fd, VT_SETMODE, &automatic);
}

}
