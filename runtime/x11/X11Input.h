#pragma once

#include <cstdint>

namespace runtime {

// The runtime's button number (leftButton, rightButton, middleButton) of an X button; 0 for the
// others (the wheel and side buttons), which the program does not see.
[[nodiscard]] std::int16_t ButtonOfX(std::uint8_t button);

// shiftMask, ctrlMask and altMask of the modifier bits of a core input event.
[[nodiscard]] std::int16_t ShiftOfX(std::uint16_t state);

}
