#include "runtime/Color.h"

namespace runtime {

namespace {

constexpr ColorValue systemColorFlag = 0x80000000u;

std::optional<Rgb> SystemColor(std::uint32_t index)
{
    switch (index) {
    case 18: // text on push buttons
        return Rgb { 0x00, 0x00, 0x00 };
    default:
        return std::nullopt;
    }
}

}

std::optional<Rgb> DecodeColorValue(ColorValue value)
{
    if (value & systemColorFlag)
        return SystemColor(value & ~systemColorFlag);
    if (value & 0xFF000000u)
        return std::nullopt;
    return Rgb {
        static_cast<std::uint8_t>(value & 0xFF),
        static_cast<std::uint8_t>((value >> 8) & 0xFF),
        static_cast<std::uint8_t>((value >> 16) & 0xFF),
    };
}

}
