#pragma once

#include "runtime/kms/InputTranslator.h"

#include <cstdint>
#include <vector>

namespace runtime {

// One finger's step, as a touch screen's frame (the events up to SYN_REPORT) tells it.
struct TouchContact {
    enum class Phase : std::uint8_t {
        Down,
        Move,
        Up,
        Cancel, // every contact of the device is lost (events dropped, the device gone)
    };
    Phase phase = Phase::Down;
    std::int32_t id = 0; // which finger, unique among the contacts down at once
    float x = 0;         // device pixels from the screen's top left corner
    float y = 0;
};

// What a touch screen reports and where its fingers are when it is opened.
struct TouchScreenAxes {
    AxisRange x;             // ABS_MT_POSITION_X on a multi-touch screen, else ABS_X
    AxisRange y;             // ABS_MT_POSITION_Y, else ABS_Y
    bool multiTouch = false; // slots and tracking ids (protocol B); else BTN_TOUCH with ABS_X/Y
    int slots = 1;
    // Per slot (one for a single-touch screen): the last position the device reported, which it
    // does not repeat when a new finger comes down at the same coordinate.
    std::vector<std::int32_t> lastX;
    std::vector<std::int32_t> lastY;
};

// Turns one evdev touch screen's events into contacts in the screen's device pixels, the
// device's axis ranges scaled onto the whole screen. Multi-touch screens (ABS_MT_SLOT,
// ABS_MT_TRACKING_ID, ABS_MT_POSITION_X/Y) are read by their slots, and their emulated
// single-touch events ignored; single-touch screens by BTN_TOUCH and ABS_X/Y. After events were
// dropped (SYN_DROPPED) every contact is cancelled, and a finger still down then is not followed
// until it is lifted.
class TouchScreenDecoder {
public:
    // idBase: the first contact id of this device, so that two screens' fingers differ.
    TouchScreenDecoder(TouchScreenAxes axes, std::int32_t idBase);

    void SetScreenSize(int width, int height);
    // Appends to `out` what a frame that ends with this event changed.
    void Feed(std::uint16_t type, std::uint16_t code, std::int32_t value, std::vector<TouchContact>& out);
    // Cancels every contact down (the device is closed or gone); appends the cancel if one was.
    void CancelAll(std::vector<TouchContact>& out);

    static constexpr int maximumSlots = 64;

private:
    enum class Contact : std::uint8_t { None, Down, Lost };
    struct Slot {
        Contact contact = Contact::None;
        bool began = false; // this frame brought a contact
        bool ended = false; // this frame ended the slot's previous contact
        bool moved = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        float upX = 0; // where the ended contact was, before the slot's new contact moved it
        float upY = 0;
    };

    void SetTracking(Slot& slot, bool down);
    void EndFrame(std::vector<TouchContact>& out);
    [[nodiscard]] float ScreenX(std::int32_t value) const;
    [[nodiscard]] float ScreenY(std::int32_t value) const;

    TouchScreenAxes axes_;
    std::int32_t idBase_ = 0;
    std::vector<Slot> slots_;
    std::size_t current_ = 0; // the slot the events are about
    bool dropping_ = false;   // until the SYN_REPORT after a SYN_DROPPED
    int width_ = 0;
    int height_ = 0;
};

}
