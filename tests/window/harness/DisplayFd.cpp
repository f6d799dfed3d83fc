#include "harness/DisplayFd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

} // namespace window_test
