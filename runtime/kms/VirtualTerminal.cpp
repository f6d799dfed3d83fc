#include "runtime/kms/VirtualTerminal.h"

#include "runtime/ErrorText.h"
#include "runtime/kms/ConsoleKeyboardMode.h"
#include "runtime/kms/ConsoleRestore.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/major.h>
#include <linux/vt.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace runtime {

namespace {

// The kernel asks for a switch away by the first and tells of the return by the second.
constexpr int leaveSignal = SIGUSR1;
constexpr int returnSignal = SIGUSR2;

// The kernel sends them to the process, so any of its threads may take them: a handler, which
// every thread shares, passes them on through a pipe that the event loop reads.
int switchPipe[2] { -1, -1 };

void OnSwitchSignal(int signal)
{
    const int saved = errno;
    const char which = static_cast<char>(signal);
    (void)!write(switchPipe[1], &which, 1);
    errno = saved;
}

// Once a process; false when there is no pipe to be had.
bool WatchSwitchSignals()
{
    if (switchPipe[0] >= 0)
        return true;
    if (pipe2(switchPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    struct sigaction action { };
    action.sa_handler = OnSwitchSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(leaveSignal, &action, nullptr);
    sigaction(returnSignal, &action, nullptr);
    return true;
}

// The number of the virtual terminal fd is open on, 0 when it is another kind of terminal. The
// device is asked for, not the node: a descriptor of /dev/tty is the node of /dev/tty.
int NumberOf(int fd)
{
    unsigned int device = 0;
    vt_stat state {};
    if (ioctl(fd, TIOCGDEV, &device) != 0 || ioctl(fd, VT_GETSTATE, &state) != 0)
        return 0;
    // Virtual terminals are tty1 to tty63 of the tty major; tty0 is whichever is in front.
    const unsigned int number = minor(device);
    return major(device) == TTY_MAJOR && number >= 1 && number <= MAX_NR_CONSOLES ? static_cast<int>(number) : 0;
}

int OpenTerminal(const char* path) { return open(path, O_RDWR | O_CLOEXEC | O_NOCTTY); }

}

std::unique_ptr<VirtualTerminal> VirtualTerminal::OfConsole()
{
    if (const int fd = OpenTerminal("/dev/tty"); fd >= 0) {
        if (const int number = NumberOf(fd))
            return std::unique_ptr<VirtualTerminal>(new VirtualTerminal(fd, number));
        close(fd);
    }
    // Started on a pseudo-terminal: through sudo (which gives the command one of its own), in
    // screen or tmux, or over the network. The terminal in front is the one whose screen is
    // taken; it is used when it shows text, and another program has not made it graphics.
    const int front = OpenTerminal("/dev/tty0");
    if (front < 0)
        return nullptr;
    vt_stat state {};
    const bool known = ioctl(front, VT_GETSTATE, &state) == 0;
    close(front);
    if (!known)
        return nullptr;
    const int fd = OpenTerminal(("/dev/tty" + std::to_string(state.v_active)).c_str());
    if (fd < 0)
        return nullptr;
    int mode = KD_GRAPHICS;
    const int number = NumberOf(fd);
    if (!number || ioctl(fd, KDGETMODE, &mode) != 0 || mode != KD_TEXT) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<VirtualTerminal>(new VirtualTerminal(fd, number));
}

VirtualTerminal::~VirtualTerminal()
{
    Release();
    close(fd_);
}

std::optional<std::string> VirtualTerminal::Take()
{
    int found = 0;
    if (ioctl(fd_, KDGKBMODE, &found) != 0)
        return std::string("cannot read the console's keyboard mode: ") + ErrnoText(errno);
    if (!WatchSwitchSignals())
        return std::string("cannot watch the console's switching: ") + ErrnoText(errno);

    // Armed first: from here on any exit gives the console back.
    ArmConsoleRestore(fd_, number_, KeyboardModeToGiveBack(found));
    taken_ = true;
    if (ioctl(fd_, KDSKBMODE, K_OFF) != 0)
        return std::string("cannot turn the console's keyboard off: ") + ErrnoText(errno);
    if (ioctl(fd_, KDSETMODE, KD_GRAPHICS) != 0)
        return std::string("cannot put the console in graphics mode: ") + ErrnoText(errno);
    vt_mode mode {};
    mode.mode = VT_PROCESS;
    mode.relsig = leaveSignal;
    mode.acqsig = returnSignal;
    if (ioctl(fd_, VT_SETMODE, &mode) != 0)
        return std::string("cannot take the console's switching: ") + ErrnoText(errno);
    return std::nullopt;
}

void VirtualTerminal::Release()
{
    if (!std::exchange(taken_, false))
        return;
    RestoreConsole();
    ReapConsoleGuardian();
}

VirtualTerminal::Request VirtualTerminal::TakeRequest()
{
    char which = 0;
    if (read(switchPipe[0], &which, 1) != 1)
        return Request::None;
    if (which == leaveSignal)
        return Request::Leave;
    if (which == returnSignal)
        return Request::Return;
    return Request::None;
}

int VirtualTerminal::SwitchFd() { return switchPipe[0]; }

void VirtualTerminal::AllowLeave() { ioctl(fd_, VT_RELDISP, 1); }

void VirtualTerminal::AcknowledgeReturn() { ioctl(fd_, VT_RELDISP, VT_ACKACQ); }

void VirtualTerminal::Activate(int terminal)
{
    if (terminal != number_)
        ioctl(fd_, VT_ACTIVATE, terminal);
}

}
