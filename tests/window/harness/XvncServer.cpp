#include "harness/XvncServer.h"

#include "harness/DisplayFd.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace window_test {

namespace {

constexpr const char* xvncPath = "/usr/bin/Xvnc";

// RFB 3.8 (RFC 6143) and its ExtendedDesktopSize extension, as much as a resize needs.
constexpr std::int32_t extendedDesktopSize = -308;
constexpr std::uint8_t setEncodings = 2;
constexpr std::uint8_t framebufferUpdateRequest = 3;
constexpr std::uint8_t setDesktopSize = 251;
constexpr std::uint8_t framebufferUpdate = 0;

class RfbSession {
public:
    explicit RfbSession(const std::string& socketPath)
        : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to Xvnc's VNC socket");
    }
    ~RfbSession() { close(fd_); }
    RfbSession(const RfbSession&) = delete;
    RfbSession& operator=(const RfbSession&) = delete;

    std::vector<std::uint8_t> Read(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        std::size_t done = 0;
        const Deadline deadline { patience };
        while (done < count) {
            pollfd readable { fd_, POLLIN, 0 };
            if (deadline.Passed() || poll(&readable, 1, 100) < 0)
                throw std::runtime_error("Xvnc's VNC side did not answer");
            if (!(readable.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = read(fd_, bytes.data() + done, count - done);
            if (got <= 0)
                throw std::runtime_error("Xvnc closed the VNC session");
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }
    std::uint32_t Read32()
    {
        const auto b = Read(4);
        return std::uint32_t { b[0] } << 24 | std::uint32_t { b[1] } << 16 | std::uint32_t { b[2] } << 8 | b[3];
    }
    std::uint16_t Read16()
    {
        const auto b = Read(2);
        return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }

    void Write(const std::vector<std::uint8_t>& bytes)
    {
        if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write to Xvnc's VNC socket");
    }

private:
    int fd_;
};

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

} // namespace

std::string XvncServer::WhyNot()
{
    if (access(xvncPath, X_OK) != 0)
        return "no Xvnc (tigervnc-standalone-server)";
    return {};
}

XvncServer::XvncServer(ScreenSize size)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "displaytest-xvnc-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for Xvnc's socket");
    folder_ = pattern;
    Pipe display_fd;
    ChildSetup setup;
    setup.command = { xvncPath, "-displayfd", std::to_string(display_fd.WriteEnd()), "-geometry", Describe(size),
        "-depth", "24", "-SecurityTypes", "None", "-rfbport", "-1", "-rfbunixpath", folder_ + "/vnc", "-nolisten",
        "tcp", "-noreset" };
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    setup.inherited_fd = display_fd.WriteEnd();
    process_ = std::make_unique<ChildProcess>(setup);
    display_fd.CloseWriteEnd();
    display_number_ = ReadDisplayNumber(display_fd.ReadEnd(), Deadline { patience });
    if (display_number_ < 0)
        throw std::runtime_error("Xvnc did not come up; it printed:\n" + log_.Contents());
}

XvncServer::~XvncServer()
{
    process_->Stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void XvncServer::AskForDesktopSize(ScreenSize size)
{
    RfbSession session(folder_ + "/vnc");
    (void)session.Read(12); // "RFB 003.008\n"
    const std::string version = "RFB 003.008\n";
    session.Write({ version.begin(), version.end() });
    (void)session.Read(session.Read(1)[0]); // the security types offered
    session.Write({ 1 });                   // security: none
    if (session.Read32() != 0)
        throw std::runtime_error("Xvnc refused the VNC session");
    session.Write({ 1 }); // shared
    const std::uint16_t width = session.Read16();
    const std::uint16_t height = session.Read16();
    (void)session.Read(16);               // pixel format
    (void)session.Read(session.Read32()); // desktop name

    const std::uint8_t bytesPerPixel = 4; // depth 24, as started

    // The server's layout comes as a rectangle of the pseudo-encoding (its x the reason, its y
    // the answer to a request, then its screens' IDs), maybe beside raw pixels, which are skipped.
    struct Layout {
        std::uint16_t reason = 0;
        std::uint16_t status = 0;
        std::uint32_t screen = 0;
    };
    const auto nextLayout = [&]() -> Layout {
        for (;;) {
            if (session.Read(1)[0] != framebufferUpdate)
                throw std::runtime_error("Xvnc sent a message this session did not ask for");
            (void)session.Read(1);
            const std::uint16_t rectangles = session.Read16();
            std::optional<Layout> layout;
            for (std::uint16_t i = 0; i < rectangles; ++i) {
                const std::uint16_t x = session.Read16();
                const std::uint16_t y = session.Read16();
                const std::uint16_t w = session.Read16();
                const std::uint16_t h = session.Read16();
                const auto encoding = static_cast<std::int32_t>(session.Read32());
                if (encoding == 0) {
                    (void)session.Read(std::size_t { w } * h * bytesPerPixel);
                    continue;
                }
                if (encoding != extendedDesktopSize)
                    throw std::runtime_error("Xvnc sent an encoding this session did not ask for");
                const std::uint8_t screens = session.Read(1)[0];
                (void)session.Read(3);
                Layout seen { x, y, 0 };
                for (std::uint8_t s = 0; s < screens; ++s) {
                    seen.screen = session.Read32();
                    (void)session.Read(12);
                }
                layout = seen;
            }
            if (layout)
                return *layout;
        }
    };
    const auto askForUpdate = [&](bool incremental) {
        std::vector<std::uint8_t> request { framebufferUpdateRequest, static_cast<std::uint8_t>(incremental) };
        Put16(request, 0);
        Put16(request, 0);
        Put16(request, width);
        Put16(request, height);
        session.Write(request);
    };

    std::vector<std::uint8_t> message { setEncodings, 0 };
    Put16(message, 1);
    Put32(message, static_cast<std::uint32_t>(extendedDesktopSize));
    session.Write(message);
    askForUpdate(false);
    const std::uint32_t screen = nextLayout().screen;

    message = { setDesktopSize, 0 };
    Put16(message, static_cast<std::uint32_t>(size.width));
    Put16(message, static_cast<std::uint32_t>(size.height));
    message.insert(message.end(), { 1, 0 });
    Put32(message, screen);
    Put16(message, 0);
    Put16(message, 0);
    Put16(message, static_cast<std::uint32_t>(size.width));
    Put16(message, static_cast<std::uint32_t>(size.height));
    Put32(message, 0);
    session.Write(message);
    constexpr std::uint16_t byThisClient = 1;
    for (;;) {
        askForUpdate(true);
        const Layout answer = nextLayout();
        if (answer.reason != byThisClient)
            continue;
        if (answer.status != 0)
            throw std::runtime_error(
                "Xvnc refused the new desktop size (status " + std::to_string(answer.status) + ")");
        return;
    }
}

} // namespace window_test
