#include "runtime/wayland/Seat.h"

#include "runtime/wayland/KeyRepeat.h"
#include "runtime/wayland/PointerCursor.h"
#include "runtime/wayland/TouchInput.h"
#include "runtime/xkb/EvdevButton.h"
#include "runtime/xkb/KeysymKeyCode.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace runtime::wayland {

namespace {

// evdev key codes are xkb's less the 8 that X11 reserved.
constexpr std::uint32_t xkbKeyOffset = 8;

}

const struct wl_seat_listener Seat::seatListener = {
    .capabilities = OnCapabilities,
    .name = OnName,
};

const struct wl_keyboard_listener Seat::keyboardListener = {
    .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = OnRepeatInfo,
};

const struct wl_pointer_listener Seat::pointerListener = {
    .enter = OnPointerEnter,
    .leave = OnPointerLeave,
    .motion = OnMotion,
    .button = OnButton,
    .axis = OnAxis,
    .frame = OnFrame,
    .axis_source = OnAxisSource,
    .axis_stop = OnAxisStop,
    .axis_discrete = OnAxisDiscrete,
    .axis_value120 = OnAxisValue120,
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    // An event of wl_seat 9, above the version bound: never sent, named for newer headers.
    .axis_relative_direction = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
#endif
};

Seat::Seat(wl_seat* seat, std::uint32_t name, std::uint32_t version, const Services& services)
    : seat_(seat)
    , name_(name)
    , version_(version)
    , services_(services)
{
    wl_seat_add_listener(seat_, &seatListener, this);
}

Seat::~Seat()
{
    touch_.reset();
    ReleasePointer();
    ReleaseKeyboard();
    if (version_ >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat_);
    else
        wl_seat_destroy(seat_);
}

void Seat::OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& self = *static_cast<Seat*>(data);
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !self.keyboard_) {
        self.keyboardPlugged_ = self.capabilitiesSeen_;
        self.keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self.keyboard_, &keyboardListener, &self);
    } else if (!keyboard && self.keyboard_) {
        self.ReleaseKeyboard();
    }
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !self.pointer_) {
        self.pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self.pointer_, &pointerListener, &self);
    } else if (!pointer && self.pointer_) {
        self.ReleasePointer();
    }
    const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (touch && !self.touch_)
        self.touch_ = std::make_unique<TouchInput>(seat, self.version_, self.services_.sink);
    else if (!touch)
        self.touch_.reset();
    self.capabilitiesSeen_ = true;
}

void Seat::ReleaseKeyboard()
{
    if (!keyboard_)
        return;
    services_.repeat.Stop(this);
    if (version_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    DropKeymap();
}

void Seat::ReleasePointer()
{
    if (!pointer_)
        return;
    if (version_ >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer_);
    else
        wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    pointerOnWindow_ = false;
}

void Seat::DropKeymap()
{
    keymapText_.clear();
    if (keyState_)
        xkb_state_unref(keyState_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keyState_ = nullptr;
    keymap_ = nullptr;
}

void Seat::OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    auto& self = *static_cast<Seat*>(data);
    self.services_.repeat.Stop(&self);
    self.DropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 1) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text ends in a NUL that is not part of it.
            self.keymapText_.assign(static_cast<const char*>(text), size - 1);
            munmap(text, size);
        }
    }
    close(fd);
}

void Seat::CompileKeymap()
{
    if (keymapText_.empty())
        return;
    keymap_ = xkb_keymap_new_from_buffer(
        services_.xkb, keymapText_.data(), keymapText_.size(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string().swap(keymapText_);
    if (!keymap_)
        return;
    keyState_ = xkb_state_new(keymap_);
    if (keyState_)
        xkb_state_update_mask(keyState_, modifiers_[0], modifiers_[1], modifiers_[2], 0, 0, modifiers_[3]);
}

void Seat::OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys)
{
    // Keys already down when the focus first arrives (the one that started the program) are no
    // presses on the window. A keyboard plugged in while it runs may have its first key go down
    // before the compositor tells of the focus: that key is a press.
    auto& self = *static_cast<Seat*>(data);
    if (!self.keyboardPlugged_)
        return;
    self.keyboardPlugged_ = false;
    const auto* key = static_cast<const std::uint32_t*>(keys->data);
    for (std::size_t i = 0; i < keys->size / sizeof *key; ++i)
        self.Press(key[i]);
}

void Seat::OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    auto& self = *static_cast<Seat*>(data);
    self.services_.repeat.Stop(&self);
}

void Seat::OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
{
    auto& self = *static_cast<Seat*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        self.Press(key);
    else
        self.services_.repeat.Stop(&self, key);
}

void Seat::Press(std::uint32_t key)
{
    CompileKeymap();
    if (!keyState_)
        return;
    const std::uint32_t xkbKey = key + xkbKeyOffset;
    const std::int16_t code = KeyCodeOfKey(keyState_, xkbKey);
    if (code == 0)
        return;
    const Event press = Event::KeyDown(code, ShiftStateOf(keyState_));
    services_.sink.Deliver(press);
    if (xkb_keymap_key_repeats(keymap_, xkbKey))
        services_.repeat.Start(press, this, key, repeatRate_, repeatDelay_);
    else
        services_.repeat.Stop(this);
}

void Seat::OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
    std::uint32_t locked, std::uint32_t group)
{
    auto& self = *static_cast<Seat*>(data);
    self.modifiers_[0] = depressed;
    self.modifiers_[1] = latched;
    self.modifiers_[2] = locked;
    self.modifiers_[3] = group;
    if (self.keyState_)
        xkb_state_update_mask(self.keyState_, depressed, latched, locked, 0, 0, group);
}

void Seat::OnRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay)
{
    auto& self = *static_cast<Seat*>(data);
    self.repeatRate_ = rate;
    self.repeatDelay_ = delay;
    if (rate <= 0)
        self.services_.repeat.Stop(&self);
}

std::int16_t Seat::ShiftState()
{
    CompileKeymap();
    return keyState_ ? ShiftStateOf(keyState_) : 0;
}

void Seat::ApplyCursor()
{
    if (pointer_ && pointerOnWindow_)
        services_.cursor.Apply(pointer_, enterSerial_);
}

void Seat::OnPointerEnter(
    void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<Seat*>(data);
    self.pointerOnWindow_ = self.services_.sink.IsWindow(surface);
    if (!self.pointerOnWindow_)
        return;
    self.enterSerial_ = serial;
    self.pointerAt_ = self.services_.sink.DevicePosition(wl_fixed_to_double(x), wl_fixed_to_double(y));
    self.ApplyCursor();
}

void Seat::OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    static_cast<Seat*>(data)->pointerOnWindow_ = false;
}

void Seat::OnMotion(void* data, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<Seat*>(data);
    if (self.pointerOnWindow_)
        self.pointerAt_ = self.services_.sink.DevicePosition(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void Seat::OnButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state)
{
    auto& self = *static_cast<Seat*>(data);
    const std::int16_t number = ButtonOfEvdevCode(button);
    if (!self.pointerOnWindow_ || number == 0)
        return;
    const std::int16_t shift = self.ShiftState();
    const PointF at = self.pointerAt_;
    self.services_.sink.Deliver(state == WL_POINTER_BUTTON_STATE_PRESSED ? Event::MouseDown(number, shift, at.x, at.y)
                                                                         : Event::MouseUp(number, shift, at.x, at.y));
}

}
