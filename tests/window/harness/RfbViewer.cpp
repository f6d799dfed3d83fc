#include "harness/RfbViewer.h"

#include "harness/UnixSocket.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace window_test {

namespace {

constexpr unsigned reasonViewer = 1; // a layout sent in answer to this viewer's request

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

} // namespace

RfbViewer::RfbViewer(const std::string& socketPath, const std::string& server, milliseconds patience)
    : server_(server)
    , patience_(patience)
{
    const Deadline deadline { patience_ };
    fd_ = ConnectWhenListening(socketPath, server_, deadline);
    try {
        // RFB 3.8 with no security, a shared session.
        (void)Read(12, deadline);
        Send("RFB 003.008\n");
        const auto count = Read(1, deadline);
        const auto types = Read(count[0], deadline);
        if (std::find(types.begin(), types.end(), 1) == types.end())
            throw std::runtime_error(server_ + " asks its viewer for security");
        Send(std::string(1, '\1'));
        if (U32(Read(4, deadline).data()) != 0)
            throw std::runtime_error(server_ + " refused its viewer");
        Send(std::string(1, '\1'));           // ClientInit: shared
        const auto init = Read(24, deadline); // width, height, pixel format, name's length
        bytesPerPixel_ = init[4] / 8;
        (void)Read(U32(init.data() + 20), deadline);
    } catch (...) {
        close(fd_);
        throw;
    }
}

RfbViewer::~RfbViewer() { close(fd_); }

void RfbViewer::SetEncodings(const std::vector<std::int32_t>& encodings)
{
    std::string message { 2, 0 }; // SetEncodings, padding
    PutU16(message, static_cast<unsigned>(encodings.size()));
    for (const std::int32_t encoding : encodings)
        PutU32(message, static_cast<std::uint32_t>(encoding));
    Send(message);
}

void RfbViewer::RequestUpdate(bool incremental)
{
    std::string request { 3, static_cast<char>(incremental ? 1 : 0) };
    for (unsigned value : { 0u, 0u, 1u, 1u })
        PutU16(request, value);
    Send(request);
}

void RfbViewer::AskForDesktopSize(ScreenSize size)
{
    std::string request { static_cast<char>(251), 0 }; // SetDesktopSize, padding
    PutU16(request, static_cast<unsigned>(size.width));
    PutU16(request, static_cast<unsigned>(size.height));
    request += std::string { 1, 0 }; // one screen, padding
    PutU32(request, screenId_);
    for (unsigned value : { 0u, 0u, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height) })
        PutU16(request, value);
    PutU32(request, 0); // flags
    Send(request);
}

unsigned RfbViewer::ReadLayout(bool answerToViewer)
{
    const Deadline deadline { patience_ };
    for (;;) {
        const auto type = Read(1, deadline)[0];
        if (type == 2) // Bell
            continue;
        if (type == 1) { // SetColourMapEntries
            const auto header = Read(5, deadline);
            (void)Read(6 * U16(header.data() + 3), deadline);
            continue;
        }
        if (type == 3) { // ServerCutText
            const auto header = Read(7, deadline);
            (void)Read(U32(header.data() + 3), deadline);
            continue;
        }
        if (type != 0)
            throw std::runtime_error(server_ + " sent its viewer message " + std::to_string(type));
        // FramebufferUpdate: padding, the number of rectangles, each with its encoding.
        const auto header = Read(3, deadline);
        std::optional<unsigned> status;
        for (unsigned rectangles = U16(header.data() + 1); rectangles > 0; --rectangles) {
            const auto rectangle = Read(12, deadline);
            const auto encoding = static_cast<std::int32_t>(U32(rectangle.data() + 8));
            if (encoding == rfb::rawEncoding) {
                (void)Read(
                    static_cast<std::size_t>(U16(rectangle.data() + 4)) * U16(rectangle.data() + 6) * bytesPerPixel_,
                    deadline);
                continue;
            }
            if (encoding != rfb::extendedDesktopSize)
                throw std::runtime_error(server_ + " sent its viewer encoding " + std::to_string(encoding));
            // Its x is why the layout is sent, its y the answer to a request; then the screens.
            const auto screens = Read(4, deadline);
            for (unsigned screen = 0; screen < screens[0]; ++screen) {
                const auto each = Read(16, deadline);
                if (screen == 0)
                    screenId_ = U32(each.data());
            }
            if (!answerToViewer || U16(rectangle.data()) == reasonViewer)
                status = U16(rectangle.data() + 2);
        }
        if (status)
            return *status;
        RequestUpdate(true);
    }
}

void RfbViewer::Send(const std::string& bytes)
{
    if (!SendAll(fd_, bytes))
        throw std::runtime_error("writing to " + server_ + ": " + std::strerror(errno));
}

std::vector<unsigned char> RfbViewer::Read(std::size_t size, const Deadline& deadline)
{
    std::vector<unsigned char> bytes(size);
    std::size_t done = 0;
    while (done < size) {
        if (deadline.Passed())
            throw std::runtime_error(server_ + " stopped answering its viewer");
        pollfd wait { fd_, POLLIN, 0 };
        if (poll(&wait, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd_, bytes.data() + done, size - done);
        if (n == 0)
            throw std::runtime_error(server_ + " hung up on its viewer");
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("reading from " + server_ + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

} // namespace window_test
