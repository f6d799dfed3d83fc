#pragma once

#include <string_view>

namespace runtime {

// The kernel's hot-plug events for one DRM device (a monitor plugged in or out, or one that
// asks for another mode), read from its uevent socket without udev.
class HotplugEvents {
public:
    // Events of the device whose node is /dev/`deviceName` ("dri/card0").
    explicit HotplugEvents(std::string_view deviceName);
    ~HotplugEvents();
    HotplugEvents(const HotplugEvents&) = delete;
    HotplugEvents& operator=(const HotplugEvents&) = delete;

    // Readable when the kernel has sent something; -1 when the socket could not be had.
    [[nodiscard]] int Fd() const { return fd_; }
    // Reads all that is there; true when one of it was a hot-plug event of the device.
    [[nodiscard]] bool Take();

private:
    int fd_ = -1;
    char deviceName_[32] {};
};

// Whether one uevent message ("change@/devices/...", then KEY=VALUE fields, each ended by a
// zero byte) tells of a hot-plug of the DRM device named `deviceName`.
[[nodiscard]] bool IsHotplugOf(std::string_view message, std::string_view deviceName);

}
