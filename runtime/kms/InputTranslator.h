#pragma once

#include "runtime/Event.h"
#include "runtime/kms/KeyMap.h"

#include <cstdint>

namespace runtime {

// The span an absolute axis reports, as the device gives it (EVIOCGABS).
struct AxisRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// Absolute pointing axes of one device (a tablet, a touch screen, a virtual machine's pointer);
// empty ranges for a device that moves relatively.
struct PointerAxes {
    AxisRange x;
    AxisRange y;
};

// What one evdev event asks of the host.
struct InputAction {
    enum class Kind : std::uint8_t { None, Deliver, SwitchTerminal };
    Kind kind = Kind::None;
    Event event;      // for Deliver
    int terminal = 0; // for SwitchTerminal
};

// Turns evdev events from every keyboard and mouse into the runtime's events. No pointer is drawn,
// but one is followed over the screen so that mouse events carry where it is.
class InputTranslator {
public:
    explicit InputTranslator(KeyMap& keys)
        : keys_(keys)
    {
    }

    // The pointer starts in the middle of a screen of this size and stays on it.
    void SetScreenSize(int width, int height);

    [[nodiscard]] InputAction Translate(
        std::uint16_t type, std::uint16_t code, std::int32_t value, const PointerAxes& axes);

private:
    void MoveBy(std::int32_t dx, std::int32_t dy);
    void MoveTo(float& coordinate, std::int32_t value, const AxisRange& range, int size);

    KeyMap& keys_;
    int width_ = 0;
    int height_ = 0;
    float x_ = 0;
    float y_ = 0;
};

}
