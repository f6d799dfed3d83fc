#include "harness/SwayIpc.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace wayland_test {

namespace {

constexpr char magic[] = { 'i', '3', '-', 'i', 'p', 'c' };
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t getOutputs = 3;
constexpr std::uint32_t getTree = 4;
constexpr std::uint32_t getInputs = 100;

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = write(fd, data, size);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            throw std::runtime_error(std::string("sway IPC write: ") + std::strerror(errno));
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

void ReadAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error(
                got == 0 ? "sway closed its IPC socket" : std::string("sway IPC read: ") + std::strerror(errno));
        data += got;
        size -= static_cast<std::size_t>(got);
    }
}

} // namespace

SwayIpc::SwayIpc(const std::string& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        throw std::runtime_error("sway IPC socket path too long: " + socketPath);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (fd_ >= 0)
            close(fd_);
        throw std::runtime_error("cannot connect to " + socketPath + ": " + std::strerror(error));
    }
}

SwayIpc::~SwayIpc() { close(fd_); }

std::string SwayIpc::Ask(std::uint32_t type, const std::string& payload)
{
    std::string message(magic, sizeof magic);
    const std::uint32_t header[2] = { static_cast<std::uint32_t>(payload.size()), type };
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    WriteAll(fd_, message.data(), message.size());

    char replyHeader[sizeof magic + sizeof header];
    ReadAll(fd_, replyHeader, sizeof replyHeader);
    std::uint32_t replyFields[2];
    std::memcpy(replyFields, replyHeader + sizeof magic, sizeof replyFields);
    std::string reply(replyFields[0], '\0');
    ReadAll(fd_, reply.data(), reply.size());
    return reply;
}

testing::AssertionResult SwayIpc::Command(const std::string& command)
{
    const std::string reply = Ask(runCommand, command);
    if (reply.find("\"success\": false") != std::string::npos || reply.find("\"success\":false") != std::string::npos)
        return testing::AssertionFailure() << "sway refused \"" << command << "\": " << reply;
    return testing::AssertionSuccess();
}

std::string SwayIpc::Outputs() { return Ask(getOutputs, {}); }

std::string SwayIpc::Tree() { return Ask(getTree, {}); }

std::string SwayIpc::Inputs() { return Ask(getInputs, {}); }

} // namespace wayland_test
