#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct libseat;

namespace runtime {

struct SeatLibrary;

// Why the devices could not be had. `refused`: for want of permission, or because another program
// holds them, where a seat daemon may still hand them over. `absent`: the machine has no device
// of the kind asked for.
struct OpenFailure {
    std::string reason;
    bool refused = false;
    bool absent = false;
};

// How the program reaches the graphics and input devices: by opening them directly, as root or a
// user whom the devices' groups or the session's ACLs let in, with the program looking after its
// virtual terminal and DRM master itself; or through a seat daemon (seatd or logind, by libseat),
// which opens them for an ordinary user on the seat and looks after the terminal and master.
class SeatAccess {
public:
    struct Device {
        int fd = -1;
        int id = -1; // libseat's number for the device; -1 when opened directly
    };

    // Called from Dispatch when the seat daemon takes the devices away (another terminal is
    // shown) and when it gives them back.
    struct Listener {
        std::function<void()> disabled;
        std::function<void()> enabled;
    };

    [[nodiscard]] static std::unique_ptr<SeatAccess> Direct();
    // A seat of seatd's or logind's that has taken the program's session and is in front; nullptr
    // when neither does. libseat's seatd of its own inside the process is never used: it needs
    // root, which direct access has already, and would die with the process it should restore from.
    [[nodiscard]] static std::unique_ptr<SeatAccess> ThroughDaemon(Listener listener);
    ~SeatAccess();
    SeatAccess(const SeatAccess&) = delete;
    SeatAccess& operator=(const SeatAccess&) = delete;

    // True when a seat daemon looks after the terminal, DRM master and device revocation.
    [[nodiscard]] bool Managed() const { return seat_ != nullptr; }

    // An open, non-blocking, close-on-exec descriptor; empty with errno set on failure.
    [[nodiscard]] std::optional<Device> OpenDevice(const char* path, int directFlags);
    void CloseDevice(Device device);

    // The descriptor to poll for the daemon's messages, -1 with direct access.
    [[nodiscard]] int PollFd() const;
    void Dispatch();
    // Asks the daemon to show virtual terminal `terminal`; false when it refuses or there is none.
    bool SwitchTerminal(int terminal);

    // libseat's callbacks.
    static void EnableSeatOf(libseat* seat, void* self);
    static void DisableSeatOf(libseat* seat, void* self);

private:
    explicit SeatAccess(Listener listener)
        : listener_(std::move(listener))
    {
    }
    [[nodiscard]] static libseat* OpenBackend(const char* backend, SeatAccess& access);
    [[nodiscard]] bool WaitEnabled();

    Listener listener_;
    const SeatLibrary* library_ = nullptr; // with a daemon
    libseat* seat_ = nullptr;
    bool enabled_ = false;
    bool everEnabled_ = false;
};

}
