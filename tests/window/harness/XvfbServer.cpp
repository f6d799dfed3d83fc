#include "harness/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace window_test {

namespace {

class Pipe {
public:
    Pipe()
    {
        if (pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
    }
    ~Pipe()
    {
        CloseWriteEnd();
        close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    [[nodiscard]] int ReadEnd() const { return fds_[0]; }
    [[nodiscard]] int WriteEnd() const { return fds_[1]; }
    void CloseWriteEnd()
    {
        if (fds_[1] >= 0)
            close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = { -1, -1 };
};

// Xvfb writes the display number it took, then a newline, once it is ready for clients.
// Returns that number, or -1 if Xvfb ends or the deadline passes first.
int ReadDisplayNumber(int fd, const Deadline& deadline)
{
    std::string text;
    while (!deadline.Passed()) {
        pollfd ready { fd, POLLIN, 0 };
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            return -1;
        if (polled <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1; // Xvfb closed it: it has ended
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos)
            return std::atoi(text.c_str());
    }
    return -1;
}

} // namespace

XvfbServer::XvfbServer(ScreenSize size, const XvfbOptions& options)
    : size_(size)
{
    Pipe display_fd;
    ChildSetup setup;
    // -displayfd lets Xvfb take the first display number that no other server holds (it locks it
    // atomically), which is what keeps parallel tests apart.
    // -noreset also keeps the monitors a test defines when its last client leaves.
    setup.command = options.wrapper;
    setup.command.insert(setup.command.end(),
        { "/usr/bin/Xvfb", "-displayfd", std::to_string(display_fd.WriteEnd()), "-screen", "0",
            Describe(size) + "x" + std::to_string(options.depth), "-nolisten", "tcp", "-noreset" });
    setup.command.insert(setup.command.end(), options.arguments.begin(), options.arguments.end());
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    setup.inherited_fd = display_fd.WriteEnd();
    process_ = std::make_unique<ChildProcess>(setup);
    display_fd.CloseWriteEnd();

    const Deadline deadline { patience };
    display_number_ = ReadDisplayNumber(display_fd.ReadEnd(), deadline);
    if (display_number_ < 0) {
        std::string what = "Xvfb did not come up";
        if (auto status = process_->Poll())
            what += " (" + (std::ostringstream {} << *status).str() + ")";
        else
            what += " within " + std::to_string(patience.count() / 1000) + " s";
        throw std::runtime_error(what + "; it printed:\n" + Log());
    }
}

XvfbServer::~XvfbServer() { process_->Stop(SIGTERM); }

} // namespace window_test
