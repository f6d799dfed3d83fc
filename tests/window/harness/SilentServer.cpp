#include "harness/SilentServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace window_test {

SilentServer::SilentServer(std::string path, ClientFate fate)
    : path_(std::move(path))
{
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path)
        throw std::runtime_error("a socket path too long: " + path_);
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(socket_, 8) != 0) {
        if (socket_ >= 0)
            close(socket_);
        throw std::runtime_error("cannot listen at " + path_);
    }
    acceptor_ = std::thread([this, fate] {
        while (!stop_) {
            pollfd ready { socket_, POLLIN, 0 };
            if (poll(&ready, 1, 50) > 0) {
                const int client = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    if (fate == ClientFate::hungUpOn)
                        close(client);
                    else
                        clients_.push_back(client);
                    ++accepted_;
                }
            }
        }
    });
}

SilentServer::~SilentServer()
{
    stop_ = true;
    acceptor_.join();
    for (const int client : clients_)
        close(client);
    close(socket_);
    unlink(path_.c_str());
}

SilentXServer::SilentXServer(ClientFate fate)
    : unused_(std::make_unique<UnusedDisplay>())
{
    display_ = unused_->Name();
    std::filesystem::create_directories("/tmp/.X11-unix");
    server_ = std::make_unique<SilentServer>("/tmp/.X11-unix/X" + display_.substr(1), fate);
}

} // namespace window_test
