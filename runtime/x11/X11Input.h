#pragma once

#include "runtime/Event.h"
#include "runtime/x11/X11Inbox.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace runtime {

// The runtime's button number (leftButton, rightButton, middleButton) of an X button; 0 for the
// others (the wheel and side buttons), which the program does not see.
[[nodiscard]] std::int16_t ButtonOfX(std::uint8_t button);

// shiftMask, ctrlMask and altMask of the modifier bits of a core input event.
[[nodiscard]] std::int16_t ShiftOfX(std::uint16_t state);

// Asks for XInput 2.2's touch events on `window`, from every touch screen. A client that takes
// them gets no pointer events emulated from the same touches, so a tap is not a click twice.
// The server must have been told the client speaks XInput 2.2 (XIQueryVersion) first.
void SelectTouchEvents(xcb_connection_t* connection, xcb_window_t window);

// The runtime's event of an XInput 2.2 touch event (TouchBegin, TouchUpdate, TouchEnd), in the
// pixels of the window it was selected on; none for the extension's other events. `event` is a
// GenericEvent of the XInput extension, whole (its length as the server sent it).
[[nodiscard]] std::optional<Event> TouchOfX(const xcb_ge_generic_event_t& event);

// The XInput device a touch event of TouchOfX came from (its source, not the master device).
[[nodiscard]] std::uint16_t TouchDeviceOfX(const xcb_ge_generic_event_t& event);

// Whether a device the server describes (XIQueryDevice's reply for that one device) is a touch
// screen: a touch device in direct mode. A touchpad (dependent mode) is a pointer.
[[nodiscard]] bool DescribesTouchScreen(const xcb_input_xi_query_device_reply_t* reply);

// Which XInput devices are touch screens, asked of the server once for each the first time one
// of its touches comes.
class X11TouchScreens {
public:
    X11TouchScreens(xcb_connection_t* connection, X11Inbox& inbox)
        : connection_(connection)
        , inbox_(inbox)
    {
    }
    [[nodiscard]] bool Is(std::uint16_t device);

private:
    xcb_connection_t* connection_;
    X11Inbox& inbox_;
    std::unordered_map<std::uint16_t, bool> known_;
};

}
