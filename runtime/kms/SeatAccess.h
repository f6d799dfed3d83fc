#pragma once

#include <functional>
#include <memory>
#include <optional>

struct libseat;

namespace runtime {

// How the program reaches the graphics and input devices: through a seat daemon (logind or
// seatd, by libseat), which lets an ordinary user on the seat open them and looks after the
// virtual terminal and DRM master itself; or, where no daemon answers, by opening them directly,
// which needs root or the devices' groups.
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

    // A seat of the daemon's when one takes the program's session, else direct access.
    [[nodiscard]] static std::unique_ptr<SeatAccess> Open(Listener listener);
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
    [[nodiscard]] bool WaitEnabled();

    Listener listener_;
    libseat* seat_ = nullptr;
    bool enabled_ = false;
    bool everEnabled_ = false;
};

}
