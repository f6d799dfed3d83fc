#include "runtime/x11/X11Connection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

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

// What a server prints of its refusal is kept to one short part of the line.
constexpr std::size_t printedLimit = 200;

std::string Failure(const std::string& displayName, int kind, int lastErrno, const std::string& printed)
{
    const std::string display = Setting("DISPLAY", displayName);
    switch (kind) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return display + " does not name an X display";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the X server at " + display + " has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return std::string(outOfMemory);
    default:
        break;
    }
    if (!printed.empty())
        return "the X server at " + display + " answered: " + Shortened(printed, printedLimit);
    if (IsResourceShortage(lastErrno))
        return ErrnoText(lastErrno);
    return "no X server answers at " + display;
}

// The file libXau reads the cookies from, when it is there and is no regular file.
std::optional<std::string> UnreadableAuthority()
{
    std::string path;
    std::string shown;
    if (const char* named = std::getenv("XAUTHORITY")) {
        path = named;
        shown = Setting("XAUTHORITY", path);
    } else if (const char* home = std::getenv("HOME")) {
        path = std::string(home) + "/.Xauthority";
        shown = Shortened(path, 80);
    } else {
        return std::nullopt;
    }
    struct stat file { };
    if (path.empty() || stat(path.c_str(), &file) != 0 || S_ISREG(file.st_mode))
        return std::nullopt;
    return shown;
}

}

std::string BrokenConnectionReason(int error)
{
    switch (error) {
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "the display server lacks an extension the program needs";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return std::string(outOfMemory);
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
    // A server that accepts the connection and then never answers holds this up: the caller
    // bounds the wait (AnswerWatch).
    const std::optional<std::string> unreadable = UnreadableAuthority();
    StderrCapture printed;
    errno = 0;
    int screenNumber = 0;
    // No cookie, as from an empty file, where the file is not read.
    xcb_auth_info_t noCookie {};
    xcb_connection_t* connection
        = xcb_connect_to_display_with_auth_info(displayName.c_str(), unreadable ? &noCookie : nullptr, &screenNumber);
    const int lastErrno = errno;
    const std::string said = printed.Take();
    if (const int kind = xcb_connection_has_error(connection)) {
        std::string reason = Failure(displayName, kind, lastErrno, said);
        if (unreadable && !said.empty())
            reason += " (" + *unreadable + " is not a regular file: no cookie was read from it)";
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
