#pragma once

#include <cstdint>

namespace runtime {

// The runtime's number of a mouse button (leftButton, rightButton, middleButton) from its evdev
// code (BTN_LEFT, ...), as the kernel and Wayland give it; 0 for any other button.
[[nodiscard]] std::int16_t ButtonOfEvdevCode(std::uint32_t code);

}
