#include "harness/DisplayFd.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace window_test {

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
            return -1; // the server closed it: it has ended
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos)
            return std::atoi(text.c_str());
    }
    return -1;
}

StartedXServer StartXServer(const std::string& name, ChildSetup setup, const std::function<std::string()>& printed)
{
    Pipe displayFd;
    setup.command.insert(setup.command.end(), { "-displayfd", std::to_string(displayFd.WriteEnd()) });
    setup.inherited_fd = displayFd.WriteEnd();
    StartedXServer started;
    started.process = std::make_unique<ChildProcess>(setup);
    displayFd.CloseWriteEnd();
    started.displayNumber = ReadDisplayNumber(displayFd.ReadEnd(), Deadline { patience });
    if (started.displayNumber < 0) {
        std::string what = name + " did not come up";
        if (auto status = started.process->Poll())
            what += " (" + (std::ostringstream {} << *status).str() + ")";
        else
            what += " within " + std::to_string(patience.count() / 1000) + " s";
        started.process->Stop(SIGTERM);
        throw std::runtime_error(what + "; it printed:\n" + printed());
    }
    return started;
}

} // namespace window_test
