#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fuzz {

// Reads bytes as a client size and a sequence of events and resizes, plays them to Form1 on
// two headless hosts in step (one with guarded canvases in the pixel format the input picks,
// one plain), and checks after every event that the screen shown is the one the inputs so
// far call for. Returns what went wrong, or nothing when every check held. Any input is valid: missing bytes read as
// zeros.
[[nodiscard]] std::optional<std::string> PlayFormSession(std::span<const std::uint8_t> input);

}
