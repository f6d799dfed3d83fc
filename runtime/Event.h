#pragma once

#include <cstdint>

namespace runtime {

// Shift state bits of key and mouse events.
inline constexpr std::int16_t shiftMask = 1;
inline constexpr std::int16_t ctrlMask = 2;
inline constexpr std::int16_t altMask = 4;

// Mouse button numbers.
inline constexpr std::int16_t leftButton = 1;
inline constexpr std::int16_t rightButton = 2;
inline constexpr std::int16_t middleButton = 4;

// One input or window event, as a host delivers it. Each field says for which kinds it is set.
struct Event {
    enum class Kind : std::uint8_t {
        KeyDown,        // keyCode, shift
        MouseDown,      // button, shift, x, y
        MouseUp,        // button, shift, x, y
        Exposed,        // the window needs its last frame again
        Resized,        // the client area has a new size: the host has a new canvas
        CloseRequested, // the window manager or a signal asks the program to end
        TouchDown,      // touch, x, y: a finger came down on the window
        TouchMove,      // touch, x, y: a finger that is down moved
        TouchUp,        // touch: a finger left the screen
        TouchCancel,    // the platform took every touch in progress for itself
        TimerDue,       // the deadline given to Host::WaitEventUntil passed with no event
        FrameReady,     // the host can take a frame again (Host::FrameCanGo)
    };

    Kind kind = Kind::Exposed;
    std::int16_t keyCode = 0; // the platform's virtual-key code: 27 Escape, 32 Space
    std::int16_t button = 0;  // leftButton, rightButton or middleButton
    std::int16_t shift = 0;   // shiftMask | ctrlMask | altMask
    float x = 0;              // pixels from the client area's left edge
    float y = 0;              // pixels from its top edge
    std::int32_t touch = 0;   // which finger, as the platform numbers them

    static Event KeyDown(std::int16_t keyCode, std::int16_t shift = 0)
    {
        return { .kind = Kind::KeyDown, .keyCode = keyCode, .shift = shift };
    }
    static Event MouseDown(std::int16_t button, std::int16_t shift = 0, float x = 0, float y = 0)
    {
        return { .kind = Kind::MouseDown, .button = button, .shift = shift, .x = x, .y = y };
    }
    static Event MouseUp(std::int16_t button, std::int16_t shift = 0, float x = 0, float y = 0)
    {
        return { .kind = Kind::MouseUp, .button = button, .shift = shift, .x = x, .y = y };
    }
    static Event Touch(Kind kind, std::int32_t touch, float x, float y)
    {
        return { .kind = kind, .x = x, .y = y, .touch = touch };
    }
    static Event Of(Kind kind) { return { .kind = kind }; }
};

}
