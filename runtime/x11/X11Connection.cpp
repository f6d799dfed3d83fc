#include "runtime/x11/X11Connection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    // A server that accepts the connection and then never answers holds this up; an exit signal
    // then ends the program from the thread that watches for it.
    StderrCapture printed;
    errno = 0;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
    const int lastErrno = errno;
    const std::string said = printed.Take();
    if (const int kind = xcb_connection_has_error(connection)) {
        std::string reason = Failure(displayName, kind, lastErrno, said);
        xcb_disconnect(connection);
        X11Connect failed;
        failed.error = std::move(reason);
        return failed;
    }
    X11Connect connected;
    connected.connection = connection;
    connected.screenNumber = screenNumber;
    return connected;
}

}
