#pragma once
// An X server started with -displayfd writes the display number it took on that descriptor once
// it is ready for clients: how the tests' servers pick a free number themselves, so that tests
// can run in parallel.

#include "harness/ChildProcess.h"
#include "harness/Deadline.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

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

struct StartedXServer {
    std::unique_ptr<ChildProcess> process;
    int displayNumber = -1;
};

// Starts the X server of setup with "-displayfd" and a descriptor added to its command, and
// returns once it takes clients. Throws std::runtime_error, naming it `name`, with how it ended
// or that it did not come up within patience, and what printed() says it printed, if it does
// not; it is stopped by then.
[[nodiscard]] StartedXServer StartXServer(
    const std::string& name, ChildSetup setup, const std::function<std::string()>& printed);

} // namespace window_test
