#pragma once

#include <optional>
#include <string>

namespace runtime::sessionbus {

// Where the session bus of the desktop the program runs on is: the address the session gives in
// DBUS_SESSION_BUS_ADDRESS, or else the user's bus socket in XDG_RUNTIME_DIR, where systemd's
// user session and dbus-user-session put it.
struct SessionBusAddress {
    std::string address;    // a D-Bus address as the session gave it, or empty
    std::string socketPath; // else the bus socket, still to be written as an address
};

// nullopt when the session has no bus. Never an address that starts a bus (libdbus's
// "autolaunch:" runs dbus-launch, whose bus would outlive the program): a session without a bus
// has no screen saver of its own to ask.
[[nodiscard]] std::optional<SessionBusAddress> FindSessionBus(
    const char* addressVariable, const char* runtimeDirectory);

}
