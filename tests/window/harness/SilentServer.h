#pragma once
// A display server that has frozen: a socket that listens and takes every client, and never says
// a word to any of them (a compositor or X server stopped mid-way, a hung machine's socket); or
// one that hangs up on each client at once.

#include "harness/UnusedDisplay.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace window_test {

// What the server does with a client it took.
enum class ClientFate { keptWaiting, hungUpOn };

class SilentServer {
public:
    // Listens at path (its folder must exist). Throws std::runtime_error if it cannot.
    explicit SilentServer(std::string path, ClientFate fate = ClientFate::keptWaiting);
    // Closes every client and removes the socket.
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }
    // How many clients have connected so far.
    [[nodiscard]] int Accepted() const { return accepted_; }

private:
    std::string path_;
    int socket_ = -1;
    std::vector<int> clients_; // the acceptor's own
    std::thread acceptor_;
    std::atomic<bool> stop_ { false };
    std::atomic<int> accepted_ { 0 };
};

// A silent server where an X server for an unused display number would listen, and that name.
class SilentXServer {
public:
    explicit SilentXServer(ClientFate fate = ClientFate::keptWaiting);
    [[nodiscard]] std::string DisplayName() const { return display_; }
    [[nodiscard]] int Accepted() const { return server_->Accepted(); }

private:
    std::unique_ptr<UnusedDisplay> unused_;
    std::string display_;
    std::unique_ptr<SilentServer> server_;
};

} // namespace window_test
