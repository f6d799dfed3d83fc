#pragma once

#include "runtime/kms/KeyboardSettings.h"

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace runtime {

// What one evdev key event means once the keyboard layout has had its say.
struct KeyOutcome {
    enum class Kind : std::uint8_t { None, KeyDown, SwitchTerminal };
    Kind kind = Kind::None;
    std::int16_t keyCode = 0; // virtual-key code, for KeyDown
    std::int16_t shift = 0;   // for KeyDown
    int terminal = 0;         // the virtual terminal asked for, from 1
};

// The keyboards' layout through xkbcommon, shared by every keyboard as on one seat, so that
// Shift on one and Space on another is Shift+Space.
class KeyMap {
public:
    // The layout the settings name; xkbcommon's default layout when they name one it cannot
    // build; and when not even that can be built (no XKB data), the kernel's own codes for
    // Escape and Space, so that the program can always be left.
    explicit KeyMap(const KeyboardSettings& settings);
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    [[nodiscard]] bool FromLayout() const { return keymap_ != nullptr; }

    // value: 0 release, 1 press, 2 autorepeat (as evdev gives them).
    KeyOutcome Key(std::uint16_t evdevCode, std::int32_t value);
    // Shift, Ctrl and Alt as held now, for mouse events.
    [[nodiscard]] std::int16_t ShiftState() const;
    // Every key up: the keys released while another terminal had the keyboard were never seen.
    void ReleaseAll();

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}
