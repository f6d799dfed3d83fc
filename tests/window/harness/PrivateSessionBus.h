#pragma once
// A D-Bus session bus of the test's own (dbus-daemon), so that what a test's programs say on the
// bus stays apart from the machine's: for the program's holds, and for a compositor that wants
// one (KWin).

#include "harness/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace window_test {

class PrivateSessionBus {
public:
    // Starts dbus-daemon with environment, behind wrapper (e.g. a change of user), listening at
    // socketPath (its folder must exist), and returns once it listens. Throws
    // std::runtime_error, with what it printed, if it does not.
    PrivateSessionBus(const std::string& socketPath, const std::vector<std::string>& environment,
        const std::vector<std::string>& wrapper = {});
    ~PrivateSessionBus(); // stops it by its pid
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    [[nodiscard]] const std::string& SocketPath() const { return socketPath_; }
    // As DBUS_SESSION_BUS_ADDRESS takes it.
    [[nodiscard]] std::string Address() const { return "unix:path=" + socketPath_; }
    // What it printed (services it started, for failure messages).
    [[nodiscard]] std::string Log() const { return log_.Contents(); }

private:
    std::string socketPath_;
    CaptureFile log_ { "session-bus-log" };
    std::unique_ptr<ChildProcess> process_;
};

} // namespace window_test
