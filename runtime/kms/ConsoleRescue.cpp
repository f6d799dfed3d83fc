#include "runtime/kms/ConsoleRescue.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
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

// The write end of the guardian's pipe, and the guardian.
std::atomic<int> guardianPipe { -1 };
pid_t guardian = -1;
std::terminate_handler previousTerminate = nullptr;

// Room to run the handler when the fault is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

void RestoreTerminal(int fd, int keyboardMode)
{
    ioctl(fd, KDSETMODE, KD_TEXT);
    ioctl(fd, KDSKBMODE, keyboardMode);
    vt_mode automatic {};
    automatic.mode = VT_AUTO;
    ioctl(fd, VT_SETMODE, &automatic);
}

// Every descriptor but the two, closed.
void CloseAllBut(unsigned first, unsigned second)
{
    if (first > second)
        std::swap(first, second);
    if (first > 0)
        close_range(0, first - 1, 0);
    if (second > first + 1)
        close_range(first + 1, second - 1, 0);
    close_range(second + 1, ~0U, 0);
}

// A child that outlives the process when nothing in it can run any more (SIGKILL, the OOM
// killer): it waits on a pipe that only the process can write to, and restores the terminal when
// the pipe closes before the process has said that the terminal is back. The process may have
// threads: the child makes only async-signal-safe calls.
void StartGuardian(int terminalFd, int keyboardMode)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        CloseAllBut(static_cast<unsigned>(terminalFd), static_cast<unsigned>(ends[0]));
        char word = 0;
        ssize_t got = 0;
        do
            got = read(ends[0], &word, 1);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            RestoreTerminal(terminalFd, keyboardMode);
        _exit(0);
    }
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return;
    }
    guardian = pid;
    guardianPipe = ends[1];
}

// The guardian told that the terminal is back; async-signal-safe.
void DismissGuardian()
{
    const int fd = guardianPipe.exchange(-1);
    if (fd < 0)
        return;
    const char word = 1;
    (void)!write(fd, &word, 1);
    close(fd);
}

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
    StartGuardian(terminalFd, keyboardMode);
}

void DisarmConsoleRescue()
{
    armedFd = -1;
    DismissGuardian();
    if (guardian > 0) {
        while (waitpid(guardian, nullptr, 0) < 0 && errno == EINTR) { }
        guardian = -1;
    }
}

void RescueConsole()
{
    const int fd = armedFd.exchange(-1);
    if (fd < 0)
        return;
    RestoreTerminal(fd, savedKeyboardMode.load());
    DismissGuardian();
}

}
