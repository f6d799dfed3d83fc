#include "runtime/kms/VirtualTerminal.h"

#include "runtime/kms/ConsoleRescue.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/major.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace runtime {

namespace {

// The kernel asks for a switch away by the first and tells of the return by the second.
constexpr int leaveSignal = SIGUSR1;
constexpr int returnSignal = SIGUSR2;

sigset_t SwitchSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, leaveSignal);
    sigaddset(&set, returnSignal);
    return set;
}

}

std::unique_ptr<VirtualTerminal> VirtualTerminal::OfControllingTerminal()
{
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat status { };
    vt_stat state {};
    // Virtual terminals are tty1 to tty63 of the tty major; tty0 is whichever is in front.
    if (fstat(fd, &status) != 0 || major(status.st_rdev) != TTY_MAJOR || minor(status.st_rdev) < 1
        || minor(status.st_rdev) > MAX_NR_CONSOLES || ioctl(fd, VT_GETSTATE, &state) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<VirtualTerminal>(new VirtualTerminal(fd, static_cast<int>(minor(status.st_rdev))));
}

VirtualTerminal::~VirtualTerminal()
{
    Release();
    if (signalFd_ >= 0)
        close(signalFd_);
    close(fd_);
}

std::optional<std::string> VirtualTerminal::Take()
{
    if (ioctl(fd_, KDGKBMODE, &savedKeyboardMode_) != 0)
        return std::string("cannot read the console's keyboard mode: ") + std::strerror(errno);
    const sigset_t signals = SwitchSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (signalFd_ < 0)
        signalFd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0)
        return std::string("cannot watch the console's switching: ") + std::strerror(errno);

    // Armed first: from here on any exit puts the console back.
    ArmConsoleRescue(fd_, savedKeyboardMode_);
    taken_ = true;
    if (ioctl(fd_, KDSKBMODE, K_OFF) != 0)
        return std::string("cannot turn the console's keyboard off: ") + std::strerror(errno);
    if (ioctl(fd_, KDSETMODE, KD_GRAPHICS) != 0)
        return std::string("cannot put the console in graphics mode: ") + std::strerror(errno);
    vt_mode mode {};
    mode.mode = VT_PROCESS;
    mode.relsig = leaveSignal;
    mode.acqsig = returnSignal;
    if (ioctl(fd_, VT_SETMODE, &mode) != 0)
        return std::string("cannot take the console's switching: ") + std::strerror(errno);
    return std::nullopt;
}

void VirtualTerminal::Release()
{
    if (!std::exchange(taken_, false))
        return;
    vt_mode automatic {};
    automatic.mode = VT_AUTO;
    ioctl(fd_, VT_SETMODE, &automatic);
    ioctl(fd_, KDSETMODE, KD_TEXT);
    ioctl(fd_, KDSKBMODE, savedKeyboardMode_);
    DisarmConsoleRescue();
}

VirtualTerminal::Request VirtualTerminal::TakeRequest()
{
    signalfd_siginfo info;
    if (signalFd_ < 0 || read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return Request::None;
    if (static_cast<int>(info.ssi_signo) == leaveSignal)
        return Request::Leave;
    if (static_cast<int>(info.ssi_signo) == returnSignal)
        return Request::Return;
    return Request::None;
}

void VirtualTerminal::AllowLeave() { ioctl(fd_, VT_RELDISP, 1); }

void VirtualTerminal::AcknowledgeReturn() { ioctl(fd_, VT_RELDISP, VT_ACKACQ); }

void VirtualTerminal::Activate(int terminal)
{
    if (terminal != number_)
        ioctl(fd_, VT_ACTIVATE, terminal);
}

}
