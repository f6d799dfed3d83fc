#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace runtime {

// The server's keymap through xkbcommon: which keysym a key types, with the XKB options the
// user chose (caps:swapescape, a layout switched while the program runs). Loaded at start
// and again whenever the server says the keymap changed.
class X11Keyboard {
public:
    // Starts XKB on the connection and asks for the keymap's change notices.
    // Null when the server has no XKB; keys then mean nothing to the program.
    [[nodiscard]] static std::unique_ptr<X11Keyboard> Start(xcb_connection_t* connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    struct Key {
        std::int16_t code; // the virtual-key code of what the key types; 0 for none
        std::int16_t shift;
    };
    // What `keycode` types under the core modifiers and group `state` of its event.
    [[nodiscard]] Key KeyOf(xcb_keycode_t keycode, std::uint16_t state);

    // True for an event of the XKB extension; reloads the keymap when it says it changed.
    bool Handle(const xcb_generic_event_t& event);

private:
    X11Keyboard(xcb_connection_t* connection, std::uint8_t firstEvent, std::int32_t device, xkb_context* context);
    void Load();

    xcb_connection_t* connection_;
    std::uint8_t firstEvent_;
    std::int32_t device_;
    xkb_context* context_;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}
