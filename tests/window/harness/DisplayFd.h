#pragma once
// An X server started with -displayfd writes the display number it took on that descriptor once
// it is ready for clients: how the tests' servers pick a free number themselves, so that tests
// can run in parallel.

#include "harness/Deadline.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace window_test {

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

// Returns the number the server wrote on fd, or -1 if it ends or the deadline passes first.
int ReadDisplayNumber(int fd, const Deadline& deadline);

} // namespace window_test
