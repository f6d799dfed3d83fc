#include "runtime/kms/ConsoleRestore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace runtime {

namespace {

std::atomic<int> armedFd { -1 };
std::atomic<int> armedKeyboardMode { K_XLATE };
// "/dev/ttyN", written before the restore is armed.
char armedPath[16] {};
// The screen's part, and the device it keeps open in the guardian.
std::atomic<void (*)()> screenRestore { nullptr };
std::atomic<int> screenFd { -1 };

// Every signal whose default action ends the process, but those the exit signals and the
// terminal's own switching take through signalfd.
constexpr std::array fatalSignals { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR, SIGSTKFLT, SIGIO };

std::array<struct sigaction, fatalSignals.size()> previousActions {};

// The process's end of the socket the guardian waits on, and the guardian.
std::atomic<int> guardianSocket { -1 };
pid_t guardian = -1;
std::terminate_handler previousTerminate = nullptr;

// Room to run the handler when the fault is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

// The sequence on one descriptor; false when the descriptor was hung up.
bool GiveBackOn(int fd, int keyboardMode)
{
    bool hungUp = false;
    const auto run = [&](int result) { hungUp = hungUp || (result != 0 && errno == EIO); };
    run(ioctl(fd, KDSKBMODE, keyboardMode));
    vt_mode automatic {};
    automatic.mode = VT_AUTO;
    run(ioctl(fd, VT_SETMODE, &automatic));
    run(ioctl(fd, KDSETMODE, KD_TEXT));
    return !hungUp;
}

void GiveBack(int fd, const char* path, int keyboardMode)
{
    const int saved = errno;
    // The console's own frame on the screen before its text is drawn again.
    if (const auto restoreScreen = screenRestore.load())
        restoreScreen();
    if (!GiveBackOn(fd, keyboardMode)) {
        if (const int reopened = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC); reopened >= 0) {
            GiveBackOn(reopened, keyboardMode);
            close(reopened);
        }
    }
    errno = saved;
}

// Every descriptor but those in `kept` (-1 for none), closed.
void CloseAllBut(std::array<int, 3> kept)
{
    std::sort(kept.begin(), kept.end());
    unsigned next = 0;
    for (const int fd : kept) {
        if (fd < 0)
            continue;
        const auto keep = static_cast<unsigned>(fd);
        if (keep > next)
            close_range(next, keep - 1, 0);
        next = keep + 1;
    }
    close_range(next, ~0U, 0);
}

// The guardian waits on a socket that only the process holds the other end of, and gives the
// console back when it closes before the process has said that the console is back. It keeps the
// screen's device open: the same open device as the program's, and so its master, through
// which the screen's part puts the console's frame back. It blocks
// every signal it can and leaves the process's group, so that what is meant for the program's
// job (a hang-up of its terminal, Ctrl+C, a kill of the group) does not end it before it has done
// its work; it still ends with the program, as soon as the socket closes. It stays in the
// session, whose terminal lets an unprivileged owner of the console change its modes. The
// process may have threads: the child makes only async-signal-safe calls.
[[noreturn]] void RunGuardian(int terminalFd, int socket, int keyboardMode)
{
    CloseAllBut({ terminalFd, socket, screenFd.load() });
    char word = 0;
    ssize_t got = 0;
    do
        got = read(socket, &word, 1);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        GiveBack(terminalFd, armedPath, keyboardMode);
    _exit(0);
}

// The guardian is out of the program's group, with every signal blocked, before the program
// goes on: a signal to the job at once after the start must not find it still in it. The mask
// is inherited, and the group set from both sides, as a shell does for its jobs.
void StartGuardian(int terminalFd, int keyboardMode)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        RunGuardian(terminalFd, ends[0], keyboardMode);
    }
    if (pid > 0)
        setpgid(pid, pid);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return;
    }
    guardian = pid;
    guardianSocket = ends[1];
}

// The guardian told that the console is back; async-signal-safe, and harmless when the guardian
// is gone already.
void DismissGuardian()
{
    const int fd = guardianSocket.exchange(-1);
    if (fd < 0)
        return;
    const char word = 1;
    (void)!send(fd, &word, 1, MSG_NOSIGNAL);
    close(fd);
}

void OnFatalSignal(int signal)
{
    RestoreConsole();
    // Whoever had the signal before (the default action, a sanitizer's report) gets it now.
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

[[noreturn]] void OnTerminate()
{
    RestoreConsole();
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
    std::atexit(RestoreConsole);
    previousTerminate = std::set_terminate(OnTerminate);
}

// "/dev/tty" and the number, without allocating.
void WritePath(int number)
{
    constexpr char prefix[] = "/dev/tty";
    std::size_t at = 0;
    for (; prefix[at]; ++at)
        armedPath[at] = prefix[at];
    char digits[4] {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < 3);
    while (count > 0)
        armedPath[at++] = digits[--count];
    armedPath[at] = '\0';
}

}

void SetScreenRestore(void (*restore)(), int deviceFd)
{
    screenFd = deviceFd;
    screenRestore = restore;
}

void ClearScreenRestore()
{
    screenRestore = nullptr;
    screenFd = -1;
}

void ArmConsoleRestore(int terminalFd, int number, int keyboardMode)
{
    WritePath(number);
    armedKeyboardMode = keyboardMode;
    armedFd = terminalFd;
    InstallOnce();
    StartGuardian(terminalFd, keyboardMode);
}

void RestoreConsole()
{
    const int fd = armedFd.exchange(-1);
    if (fd < 0)
        return;
    GiveBack(fd, armedPath, armedKeyboardMode.load());
    DismissGuardian();
}

void ReapConsoleGuardian()
{
    if (guardian <= 0)
        return;
    while (waitpid(guardian, nullptr, 0) < 0 && errno == EINTR) { }
    guardian = -1;
}

}
