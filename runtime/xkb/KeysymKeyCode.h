#pragma once

#include <cstdint>

struct xkb_state;

namespace runtime {

// The virtual-key code (27 Escape, 32 Space, 'A' for a and A, ...) of an xkbcommon keysym; 0 for a
// keysym that has none. Shared by every host that reads keys through xkbcommon.
[[nodiscard]] std::int16_t KeyCodeOfKeysym(std::uint32_t keysym);

// The code of the symbol that an xkb key code gives in the state's layout and modifiers, so that
// Escape and Space are found wherever the layout or its options put them.
[[nodiscard]] std::int16_t KeyCodeOfKey(xkb_state* state, std::uint32_t xkbKeyCode);

// shiftMask, ctrlMask and altMask of the modifiers in effect.
[[nodiscard]] std::int16_t ShiftStateOf(xkb_state* state);

}
