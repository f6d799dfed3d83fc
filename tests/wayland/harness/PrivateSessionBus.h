#pragma once
// A D-Bus session bus of a compositor's own for one test, run as the test user, its socket in
// the compositor's folder: KWin wants one, and the test's desktop bus, if any, stays apart.

#include "harness/ChildProcess.h"

#include <memory>
#include <string>

namespace wayland_test {

class PrivateSessionBus {
public:
    // Returns once the bus listens at folder/bus. Throws std::runtime_error, with what it
    // printed, if it does not.
    explicit PrivateSessionBus(const std::string& folder);
    ~PrivateSessionBus(); // stops it by its pid
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // As DBUS_SESSION_BUS_ADDRESS takes it.
    [[nodiscard]] const std::string& Address() const { return address_; }

private:
    std::string address_;
    window_test::CaptureFile log_ { "session-bus-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
};

} // namespace wayland_test
