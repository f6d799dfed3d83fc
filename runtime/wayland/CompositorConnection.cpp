// Connecting to the compositor, each step bounded: libwayland's own connect would wait in
// connect() for a compositor whose queue of new clients is full, and its first round trip for
// ever on one that has stopped.
#include "runtime/wayland/CompositorConnection.h"
#include "runtime/wayland/RuntimeDirectory.h"

#include "runtime/DisplayOpening.h"
#include "runtime/ErrorText.h"
#include "runtime/PollTimeout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <variant>

namespace runtime::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// Where the socket is, and how the user named it.
struct SocketPlace {
    std::string path;
    std::string named; // "WAYLAND_DISPLAY=wl-1", or "wayland-0 in XDG_RUNTIME_DIR=/run/user/1000"
};

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The socket's path, or why there is none.
std::variant<SocketPlace, std::string> FindSocket()
{
    const std::optional<std::string> display = Variable("WAYLAND_DISPLAY");
    const std::string name = display.value_or("wayland-0");
    const std::optional<std::string> runtimeDirectory = Variable("XDG_RUNTIME_DIR");
    SocketPlace place;
    place.named = display ? Setting("WAYLAND_DISPLAY", *display)
                          : "wayland-0 in " + Setting("XDG_RUNTIME_DIR", runtimeDirectory.value_or(""));
    if (name.starts_with('/')) {
        place.path = name;
    } else {
        if (!runtimeDirectory)
            return place.named + ": XDG_RUNTIME_DIR is not set, so there is no place to look for it";
        if (const std::string fault = RuntimeDirectoryFault(); !fault.empty())
            return place.named + ": " + fault;
        place.path = *runtimeDirectory + "/" + name;
    }
    if (place.path.size() >= sizeof(sockaddr_un::sun_path))
        return place.named + ": the socket's path is longer than a socket's path can be";
    return place;
}

std::string NoAnswer(const std::string& named)
{
    return named + ": the compositor there does not answer (waited " + std::string(firstAnswerBoundText) + ")";
}

// A connected socket, or why there is none. A compositor whose queue of new clients is full
// is asked again until the deadline.
std::variant<int, std::string> Connect(const SocketPlace& place, Clock::time_point deadline)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return place.named + ": " + ErrnoText(errno);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    place.path.copy(address.sun_path, sizeof address.sun_path - 1);
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN && PollTimeout(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        close(fd);
        if (error == EAGAIN)
            return NoAnswer(place.named);
        if (error == ENOENT || error == ECONNREFUSED)
            return place.named + ": nothing answers there";
        return place.named + ": " + ErrnoText(error);
    }
    // Blocking again, as libwayland makes its own.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The descriptor WAYLAND_SOCKET hands over, or why it cannot be used. Taken from the
// environment as libwayland does, so that no child inherits it.
std::variant<int, std::string> HandedSocket(const std::string& value)
{
    const std::string named = Setting("WAYLAND_SOCKET", value);
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(value.c_str(), &end, 10);
    unsetenv("WAYLAND_SOCKET");
    if (errno != 0 || end == value.c_str() || *end || fd < 0 || fd > 0x7FFFFFFF
        || fcntl(static_cast<int>(fd), F_GETFD) < 0)
        return named + ": not an open descriptor";
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

void Answered(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener answerListener { .done = Answered };

std::string Broken(wl_display* display, const std::string& named)
{
    const int error = wl_display_get_error(display);
    if (error == EPROTO)
        return named + ": the compositor there ended the connection over a protocol error";
    if (error == 0 || error == EPIPE || error == ECONNRESET)
        return named + ": the compositor there closed the connection";
    return named + ": " + ErrnoText(error);
}

// Waits for the answer to one round trip until the deadline; empty when it came.
std::optional<std::string> AwaitFirstAnswer(wl_display* display, const std::string& named, Clock::time_point deadline)
{
    bool answered = false;
    wl_callback* callback = wl_display_sync(display);
    if (!callback)
        return named + ": " + ErrnoText(errno);
    wl_callback_add_listener(callback, &answerListener, &answered);
    std::optional<std::string> failure;
    while (!answered && !failure) {
        if (wl_display_dispatch_pending(display) < 0) {
            failure = Broken(display, named);
            break;
        }
        if (answered || wl_display_prepare_read(display) != 0)
            continue;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            failure = Broken(display, named);
            break;
        }
        pollfd readable { wl_display_get_fd(display), POLLIN, 0 };
        const int ready = poll(&readable, 1, PollTimeout(deadline));
        if (ready <= 0) {
            const int error = errno;
            wl_display_cancel_read(display);
            if (ready < 0 && error == EINTR)
                continue;
            failure = ready == 0 ? NoAnswer(named) : named + ": " + ErrnoText(error);
            break;
        }
        if (wl_display_read_events(display) < 0)
            failure = Broken(display, named);
    }
    wl_callback_destroy(callback);
    return failure;
}

}

CompositorConnect ConnectToCompositor(std::chrono::milliseconds bound)
{
    const Clock::time_point deadline = Clock::now() + bound;
    CompositorConnect result;
    std::variant<int, std::string> socket = std::string();
    std::string named;
    if (const std::optional<std::string> handed = Variable("WAYLAND_SOCKET")) {
        named = Setting("WAYLAND_SOCKET", *handed);
        socket = HandedSocket(*handed);
    } else {
        auto place = FindSocket();
        if (auto* failure = std::get_if<std::string>(&place)) {
            result.error = std::move(*failure);
            return result;
        }
        named = std::get<SocketPlace>(place).named;
        socket = Connect(std::get<SocketPlace>(place), deadline);
    }
    if (auto* failure = std::get_if<std::string>(&socket)) {
        result.error = std::move(*failure);
        return result;
    }
    // Takes the descriptor, closing it should it fail.
    wl_display* display = wl_display_connect_to_fd(std::get<int>(socket));
    if (!display) {
        result.error = named + ": " + ErrnoText(errno);
        return result;
    }
    if (auto failure = AwaitFirstAnswer(display, named, deadline)) {
        wl_display_disconnect(display);
        result.error = std::move(*failure);
        return result;
    }
    result.display = display;
    return result;
}

}
