#pragma once

#include "runtime/Event.h"
#include "runtime/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

struct wl_array;
struct wl_keyboard;
struct wl_keyboard_listener;
struct wl_pointer;
struct wl_pointer_listener;
struct wl_seat;
struct wl_seat_listener;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace runtime::wayland {

class KeyRepeat;
class PointerCursor;
class TouchInput;

// Where a seat's input goes.
class InputSink {
public:
    virtual void Deliver(const Event& event) = 0;
    [[nodiscard]] virtual bool IsWindow(const wl_surface* surface) const = 0;
    // A position in the window's surface units, in its device pixels.
    [[nodiscard]] virtual PointF DevicePosition(double x, double y) const = 0;

protected:
    ~InputSink() = default;
};

// One wl_seat: its keyboard, read through xkbcommon, its pointer and its touch screen. Each may
// come and go while the program runs.
class Seat {
public:
    struct Services {
        InputSink& sink;
        xkb_context* xkb;
        KeyRepeat& repeat;
        PointerCursor& cursor;
    };

    Seat(wl_seat* seat, std::uint32_t name, std::uint32_t version, const Services& services);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    [[nodiscard]] std::uint32_t Name() const { return name_; }
    // Puts the cursor's current look on the pointer, when it is over the window.
    void ApplyCursor();
    // Compiles a keymap the compositor sent, if one waits: done once the loop is idle (after the
    // first frame is up) or when a key needs it, whichever comes first.
    void CompileKeymap();

private:
    static void OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void OnName(void*, wl_seat*, const char*) { }

    static void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size);
    static void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array* keys);
    static void OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface);
    static void OnKey(
        void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key, std::uint32_t state);
    static void OnModifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
        std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    static void OnRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay);

    static void OnPointerEnter(
        void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y);
    static void OnPointerLeave(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface);
    static void OnMotion(void* data, wl_pointer*, std::uint32_t time, std::int32_t x, std::int32_t y);
    static void OnButton(
        void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button, std::uint32_t state);
    static void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::int32_t) { }
    static void OnFrame(void*, wl_pointer*) { }
    static void OnAxisSource(void*, wl_pointer*, std::uint32_t) { }
    static void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) { }
    static void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) { }
    static void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) { }

    static const struct wl_seat_listener seatListener;
    static const struct wl_keyboard_listener keyboardListener;
    static const struct wl_pointer_listener pointerListener;

    void ReleaseKeyboard();
    void ReleasePointer();
    void DropKeymap();
    void Press(std::uint32_t key);
    [[nodiscard]] std::int16_t ShiftState();

    wl_seat* seat_;
    std::uint32_t name_;
    std::uint32_t version_;
    Services services_;
    bool capabilitiesSeen_ = false;
    wl_keyboard* keyboard_ = nullptr;
    bool keyboardPlugged_ = false; // made after the seat first said what it has, and not yet focused
    std::string keymapText_;       // sent, not compiled yet
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    std::uint32_t modifiers_[4] {}; // depressed, latched, locked, group: the last the compositor sent
    int repeatRate_ = 25;           // keys a second, until the compositor says
    int repeatDelay_ = 600;
    wl_pointer* pointer_ = nullptr;
    bool pointerOnWindow_ = false;
    std::uint32_t enterSerial_ = 0;
    PointF pointerAt_;
    std::unique_ptr<TouchInput> touch_;
};

}
