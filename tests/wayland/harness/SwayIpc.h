#pragma once
// A connection to sway's IPC socket: the commands swaymsg would send, without a process per command.

#include <gtest/gtest.h>

#include <string>

namespace wayland_test {

class SwayIpc {
public:
    // Throws std::runtime_error if the socket does not take the connection.
    explicit SwayIpc(const std::string& socketPath);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Runs one or more commands (e.g. "output HEADLESS-1 scale 2"); fails with sway's answer if
    // any of them failed.
    testing::AssertionResult Command(const std::string& command);
    // sway's JSON answer to a query: GET_OUTPUTS, GET_TREE, GET_INPUTS.
    [[nodiscard]] std::string Outputs();
    [[nodiscard]] std::string Tree();
    [[nodiscard]] std::string Inputs();

private:
    std::string Ask(std::uint32_t type, const std::string& payload);

    int fd_ = -1;
};

} // namespace wayland_test
