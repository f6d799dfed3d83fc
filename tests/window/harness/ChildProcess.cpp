#include "harness/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace window_test {

std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    if (status.signalled)
        return out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
    return out << "exit status " << status.value;
}

namespace {

std::vector<char*> NullTerminated(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& text : strings)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child, so only async-signal-safe calls. Returns only if exec failed.
void BecomeChild(const ChildSetup& setup, char* const* argv, char* const* envp, pid_t parent)
{
    // Take the child down with the test process, even if that one is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    // A group of its own. Tests stop servers and the program with SIGSTOP; a stopped process in
    // the test's group would make that group one the kernel wakes with SIGHUP and SIGCONT should
    // it become orphaned (the shell that started the run ends), which continues the stopped
    // server and asks the program to end normally. Alone in its group, whose parent (the test)
    // lives in another, the child is reached only by the signals the test sends it. Done before
    // exec, which the constructor waits for, so the group is set before any test can stop it.
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0)
        dup2(null_fd, STDIN_FILENO);
    if (setup.stdout_fd >= 0)
        dup2(setup.stdout_fd, STDOUT_FILENO);
    if (setup.stderr_fd >= 0)
        dup2(setup.stderr_fd, STDERR_FILENO);
    if (setup.inherited_fd >= 0)
        fcntl(setup.inherited_fd, F_SETFD, 0);
    execve(argv[0], argv, envp);
}

} // namespace

ChildProcess::ChildProcess(const ChildSetup& setup)
{
    if (setup.command.empty())
        throw std::runtime_error("no command to start");
    std::vector<char*> argv = NullTerminated(setup.command);
    std::vector<char*> envp = NullTerminated(setup.environment);

    // The child writes errno here if exec fails; a successful exec closes it unwritten.
    int exec_error[2];
    if (pipe2(exec_error, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        const int error = errno;
        close(exec_error[0]);
        close(exec_error[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(error));
    }
    if (pid_ == 0) {
        close(exec_error[0]);
        BecomeChild(setup, argv.data(), envp.data(), parent);
        const int error = errno;
        [[maybe_unused]] auto written = write(exec_error[1], &error, sizeof error);
        _exit(127);
    }
    close(exec_error[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(exec_error[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(exec_error[0]);
    if (got == sizeof error) {
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("cannot run " + setup.command[0] + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess()
{
    if (!Poll())
        Stop(SIGKILL);
}

std::optional<ExitStatus> ChildProcess::Poll()
{
    if (status_)
        return status_;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_)
        return std::nullopt;
    if (WIFSIGNALED(raw))
        status_ = ExitStatus::Signal(WTERMSIG(raw));
    else
        status_ = ExitStatus::Code(WEXITSTATUS(raw));
    return status_;
}

std::optional<ExitStatus> ChildProcess::WaitForExit(milliseconds timeout)
{
    if (!WaitUntil([this] { return Poll().has_value(); }, timeout))
        return std::nullopt;
    return status_;
}

ExitStatus ChildProcess::Stop(int signal)
{
    if (auto status = Poll())
        return *status;
    kill(pid_, signal);
    if (auto status = WaitForExit(patience))
        return *status;
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = ExitStatus::Signal(SIGKILL);
    return *status_;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& unwanted : names)
            dropped = dropped || name == unwanted;
        if (!dropped)
            kept.push_back(text);
    }
    return kept;
}

CaptureFile::CaptureFile(const char* name)
    : fd_(memfd_create(name, MFD_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
}

CaptureFile::~CaptureFile() { close(fd_); }

std::string CaptureFile::Contents() const
{
    std::string contents;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return contents;
        contents.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

} // namespace window_test
