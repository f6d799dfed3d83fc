#pragma once

#include <cstdint>
#include <optional>

namespace runtime {

// A colour as the program writes it: 0x00BBGGRR, or 0x80000000 + n for system colour n.
using ColorValue = std::uint32_t;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(Rgb, Rgb) = default;
};

// Empty for a value that names no colour: an unknown system colour, or bits 24-30 set.
[[nodiscard]] std::optional<Rgb> DecodeColorValue(ColorValue value);

}
