#include "runtime/x11/X11Connection.h"

#include "runtime/ExitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace runtime {

namespace {

// Takes in what is written to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
        : file_(memfd_create("x11-connect-messages", MFD_CLOEXEC))
    {
        std::fflush(stderr);
        if (file_ >= 0)
            saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ >= 0 && dup2(file_, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~StderrCapture()
    {
        Restore();
        if (file_ >= 0)
            close(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    void Restore()
    {
        if (saved_ < 0)
            return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    // What was written, its lines joined by "; ".
    std::string Take()
    {
        Restore();
        std::string text;
        char buffer[512];
        for (off_t at = 0; file_ >= 0;) {
            const ssize_t got = pread(file_, buffer, sizeof buffer, at);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
        std::string joined;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (end > start)
                joined += (joined.empty() ? "" : "; ") + text.substr(start, end - start);
            start = end + 1;
        }
        return joined;
    }

private:
    int file_ = -1;
    int saved_ = -1;
};

// One connection attempt, shared with the thread that makes it: the thread may outlive the
// wait when an exit signal ends it first.
struct Attempt {
    std::string displayName;
    xcb_connection_t* connection = nullptr;
    int screenNumber = 0;
    int lastErrno = 0;
    int done = -1; // an eventfd, written once the attempt has ended

    ~Attempt()
    {
        if (done >= 0)
            close(done);
    }
    void Run()
    {
        errno = 0;
        connection = xcb_connect(displayName.c_str(), &screenNumber);
        lastErrno = errno;
        const std::uint64_t one = 1;
        (void)!write(done, &one, sizeof one);
    }
};

// Waits for the attempt; false when an exit signal came first.
bool WaitUnlessSignalled(const Attempt& attempt)
{
    pollfd watched[2] = { { attempt.done, POLLIN, 0 }, { ExitSignalFd(), POLLIN, 0 } };
    for (;;) {
        if (poll(watched, watched[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
            std::uint64_t count = 0; // no way to wait for both: the attempt alone is waited for
            (void)!read(attempt.done, &count, sizeof count);
            return true;
        }
        if (watched[0].revents)
            return true;
        if (watched[1].revents && TakeExitSignals())
            return false;
    }
}

bool IsResourceShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

std::string Failure(const std::string& displayName, int kind, int lastErrno, const std::string& printed)
{
    switch (kind) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "DISPLAY=" + displayName + " does not name an X display";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the X server at DISPLAY=" + displayName + " has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    default:
        break;
    }
    if (!printed.empty())
        return "the X server at DISPLAY=" + displayName + " answered: " + printed;
    if (IsResourceShortage(lastErrno))
        return ErrnoText(lastErrno);
    return "no X server answers at DISPLAY=" + displayName;
}

}

std::string ErrnoText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string BrokenConnectionReason(int error)
{
    switch (error) {
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "the display server lacks an extension the program needs";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "a request was longer than the display server takes";
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
        return "the display server took no file descriptor";
    default:
        return "the display server closed the connection";
    }
}

X11Connect ConnectToDisplay(const std::string& displayName)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->displayName = displayName;
    attempt->done = eventfd(0, EFD_CLOEXEC);
    if (attempt->done < 0) {
        X11Connect failed;
        failed.error = ErrnoText(errno);
        return failed;
    }
    StderrCapture printed;
    bool signalled = false;
    try {
        std::thread([attempt] { attempt->Run(); }).detach();
        signalled = !WaitUnlessSignalled(*attempt);
    } catch (const std::system_error&) {
        attempt->Run(); // no thread to be had: the server is waited for without a way out
    }
    if (signalled) {
        printed.Restore();
        X11Connect ended;
        ended.exitSignalled = true;
        return ended;
    }
    const std::string said = printed.Take();
    xcb_connection_t* connection = attempt->connection;
    if (const int kind = xcb_connection_has_error(connection)) {
        std::string reason = Failure(displayName, kind, attempt->lastErrno, said);
        xcb_disconnect(connection);
        X11Connect failed;
        failed.error = std::move(reason);
        return failed;
    }
    X11Connect connected;
    connected.connection = connection;
    connected.screenNumber = attempt->screenNumber;
    return connected;
}

}
