#include "harness/VncServer.h"

#include "harness/DisplayFd.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace window_test {

namespace {

constexpr const char* xvncPath = "/usr/bin/Xvnc";
constexpr std::int32_t rawEncoding = 0;
constexpr std::int32_t extendedDesktopSize = -308; // a pseudo-encoding: the viewer can resize the desktop
constexpr unsigned reasonViewer = 1;               // a layout sent in answer to this viewer's request

void PutU16(std::string& out, unsigned value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

std::uint32_t U16(const unsigned char* bytes) { return (bytes[0] << 8) | bytes[1]; }
std::uint32_t U32(const unsigned char* bytes) { return (U16(bytes) << 16) | U16(bytes + 2); }

void Send(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::string("writing to Xvnc: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
}

void ReadExactly(int fd, void* data, std::size_t size, const Deadline& deadline)
{
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        if (deadline.Passed())
            throw std::runtime_error("Xvnc stopped answering its viewer");
        pollfd wait { fd, POLLIN, 0 };
        if (poll(&wait, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, bytes, size);
        if (n == 0)
            throw std::runtime_error("Xvnc hung up on its viewer");
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("reading from Xvnc: ") + std::strerror(errno));
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::vector<unsigned char> Read(int fd, std::size_t size, const Deadline& deadline)
{
    std::vector<unsigned char> bytes(size);
    ReadExactly(fd, bytes.data(), size, deadline);
    return bytes;
}

// An incremental FramebufferUpdateRequest for one pixel: the server answers each with one
// update, which carries a new desktop layout when there is one.
std::string UpdateRequest(bool incremental)
{
    std::string request { 3, static_cast<char>(incremental ? 1 : 0) };
    for (unsigned value : { 0u, 0u, 1u, 1u })
        PutU16(request, value);
    return request;
}

} // namespace

VncServer::VncServer(ScreenSize size)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "displaytest-xvnc-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for Xvnc's socket");
    folder_ = pattern;

    Pipe display_fd;
    ChildSetup setup;
    // The viewer's socket in the test's own folder, no TCP port, no password; -displayfd takes a
    // free display number, as for the tests' Xvfb.
    setup.command = { xvncPath, "-displayfd", std::to_string(display_fd.WriteEnd()), "-geometry", Describe(size),
        "-depth", "24", "-rfbport", "-1", "-rfbunixpath", folder_ + "/viewer", "-SecurityTypes", "None", "-nolisten",
        "tcp", "-noreset" };
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    setup.inherited_fd = display_fd.WriteEnd();
    try {
        process_ = std::make_unique<ChildProcess>(setup);
    } catch (...) {
        std::filesystem::remove_all(folder_);
        throw;
    }
    display_fd.CloseWriteEnd();
    display_number_ = ReadDisplayNumber(display_fd.ReadEnd(), Deadline { patience });
    if (display_number_ < 0) {
        process_->Stop(SIGTERM);
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("Xvnc did not come up; it printed:\n" + Log());
    }
}

VncServer::~VncServer()
{
    if (viewer_ >= 0)
        close(viewer_);
    process_->Stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void VncServer::ConnectViewer()
{
    const Deadline deadline { patience };
    viewer_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder_ + "/viewer").c_str());
    // Xvnc listens before it takes X clients, which it said it does.
    if (connect(viewer_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("cannot reach Xvnc's viewer socket: ") + std::strerror(errno));

    // RFB 3.8 with no security, a shared session.
    (void)Read(viewer_, 12, deadline);
    Send(viewer_, "RFB 003.008\n");
    const auto count = Read(viewer_, 1, deadline);
    const auto types = Read(viewer_, count[0], deadline);
    if (std::find(types.begin(), types.end(), 1) == types.end())
        throw std::runtime_error("Xvnc asks its viewer for a password");
    Send(viewer_, std::string(1, '\1'));
    if (U32(Read(viewer_, 4, deadline).data()) != 0)
        throw std::runtime_error("Xvnc refused its viewer");
    Send(viewer_, std::string(1, '\1'));
    const auto init = Read(viewer_, 24, deadline); // width, height, pixel format, name's length
    bytesPerPixel_ = init[4] / 8;
    (void)Read(viewer_, U32(init.data() + 20), deadline);

    std::string encodings { 2, 0 }; // SetEncodings, padding
    PutU16(encodings, 2);
    PutU32(encodings, static_cast<std::uint32_t>(rawEncoding));
    PutU32(encodings, static_cast<std::uint32_t>(extendedDesktopSize));
    Send(viewer_, encodings + UpdateRequest(false));
    (void)ReadLayout(false); // the first update says which screens the desktop has
}

unsigned VncServer::ReadLayout(bool answerToViewer)
{
    const Deadline deadline { patience };
    for (;;) {
        const auto type = Read(viewer_, 1, deadline)[0];
        if (type == 2) // Bell
            continue;
        if (type == 1) { // SetColourMapEntries
            const auto header = Read(viewer_, 5, deadline);
            (void)Read(viewer_, 6 * U16(header.data() + 3), deadline);
            continue;
        }
        if (type == 3) { // ServerCutText
            const auto header = Read(viewer_, 7, deadline);
            (void)Read(viewer_, U32(header.data() + 3), deadline);
            continue;
        }
        if (type != 0)
            throw std::runtime_error("Xvnc sent its viewer message " + std::to_string(type));
        // FramebufferUpdate: padding, the number of rectangles, each with its encoding.
        const auto header = Read(viewer_, 3, deadline);
        std::optional<unsigned> status;
        for (unsigned rectangles = U16(header.data() + 1); rectangles > 0; --rectangles) {
            const auto rectangle = Read(viewer_, 12, deadline);
            const auto encoding = static_cast<std::int32_t>(U32(rectangle.data() + 8));
            if (encoding == rawEncoding) {
                (void)Read(viewer_,
                    static_cast<std::size_t>(U16(rectangle.data() + 4)) * U16(rectangle.data() + 6) * bytesPerPixel_,
                    deadline);
                continue;
            }
            if (encoding != extendedDesktopSize)
                throw std::runtime_error("Xvnc sent its viewer encoding " + std::to_string(encoding));
            // Its x is why the layout is sent, its y the answer to a request; then the screens.
            const auto screens = Read(viewer_, 4, deadline);
            for (unsigned screen = 0; screen < screens[0]; ++screen) {
                const auto each = Read(viewer_, 16, deadline);
                if (screen == 0)
                    screenId_ = U32(each.data());
            }
            if (!answerToViewer || U16(rectangle.data()) == reasonViewer)
                status = U16(rectangle.data() + 2);
        }
        if (status)
            return *status;
        Send(viewer_, UpdateRequest(true));
    }
}

void VncServer::ResizeDesktopFromViewer(ScreenSize size)
{
    if (viewer_ < 0)
        ConnectViewer();
    std::string request { static_cast<char>(251), 0 }; // SetDesktopSize, padding
    PutU16(request, static_cast<unsigned>(size.width));
    PutU16(request, static_cast<unsigned>(size.height));
    request += std::string { 1, 0 }; // one screen, padding
    PutU32(request, screenId_);
    for (unsigned value : { 0u, 0u, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height) })
        PutU16(request, value);
    PutU32(request, 0); // flags
    Send(viewer_, request + UpdateRequest(true));
    if (const unsigned status = ReadLayout(true); status != 0)
        throw std::runtime_error(
            "Xvnc refused the desktop size " + Describe(size) + " (status " + std::to_string(status) + ")");
}

} // namespace window_test
