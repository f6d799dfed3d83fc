#pragma once

#include "runtime/kms/InputTranslator.h"
#include "runtime/kms/SeatAccess.h"
#include "runtime/kms/TouchScreenDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pollfd;

namespace runtime {

// Every evdev device with keys or buttons (keyboards, mice, the power button, touch screens),
// those there at the start and those plugged in later (inotify on /dev/input), read without
// blocking. A touch screen (INPUT_PROP_DIRECT with BTN_TOUCH or multi-touch positions) is read
// as fingers, never as a pointer; a touchpad is a pointer.
class InputDevices {
public:
    using Sink = std::function<void(std::uint16_t type, std::uint16_t code, std::int32_t value, const PointerAxes&)>;
    using TouchSink = std::function<void(const TouchContact&)>;

    InputDevices() = default;
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Opens what is there and watches for more. `grab`: take the devices' events for the program
    // alone, for when no virtual terminal of the program's keeps them from the console's shell.
    // Empty on success; the reason when devices are there but none that can end the program
    // (Escape or a right button) could be opened, since the program could then not be left.
    [[nodiscard]] std::optional<OpenFailure> Open(SeatAccess& seat, bool grab);
    // Every device closed (the terminal is switched away); OpenAll takes them again. A finger
    // down on a touch screen closed is cancelled through `touched`.
    void CloseAll(const TouchSink& touched = {});
    void OpenAll();
    // The screen the touch screens are scaled onto.
    void SetScreenSize(int width, int height);

    // The descriptors to poll: the watch first, then one per device, in Read's order.
    void AppendPollFds(std::vector<pollfd>& fds) const;
    // Handles what poll found on the descriptors AppendPollFds gave from `first` on.
    void Read(const pollfd* fds, std::size_t count, const Sink& sink, const TouchSink& touched);

private:
    struct Device {
        SeatAccess::Device handle;
        PointerAxes axes;
        std::string path;
        std::unique_ptr<TouchScreenDecoder> touch; // a touch screen's
    };
    enum class Opened : std::uint8_t { Yes, Refused, NotInput };

    Opened OpenDevice(const std::string& path);
    void ReadWatch();
    // False when the device is gone.
    bool Drain(Device& device, const Sink& sink, const TouchSink& touched);
    static void Cancel(Device& device, const TouchSink& touched);

    SeatAccess* seat_ = nullptr;
    bool grab_ = false;
    int watch_ = -1;
    std::vector<Device> devices_;
    bool canEnd_ = false; // a device with Escape, a right button or a touch screen is open
    std::int32_t nextTouchId_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<TouchContact> contacts_;
};

}
