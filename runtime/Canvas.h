#pragma once

#include "runtime/Color.h"
#include "runtime/PixelFill.h"

#include <cstdint>

namespace runtime {

// Where the red, green and blue channels sit in one pixel of the presented memory, and how
// many bits each has. 8 bits a channel by default; a 16-bit (5-6-5) or 30-bit (10-10-10) screen
// names its own widths. A channel of 8 bits is written as it is; another width takes the
// nearest of its levels, so that 0 and 0xFF, all the test screens use, are its ends exactly.
struct PixelFormat {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;

    [[nodiscard]] std::uint32_t Encode(Rgb rgb) const
    {
        return Level(rgb.red, redBits) << redShift | Level(rgb.green, greenBits) << greenShift
            | Level(rgb.blue, blueBits) << blueShift;
    }
    [[nodiscard]] Rgb Decode(std::uint32_t pixel) const
    {
        return { Byte(pixel >> redShift, redBits), Byte(pixel >> greenShift, greenBits),
            Byte(pixel >> blueShift, blueBits) };
    }

private:
    [[nodiscard]] static std::uint32_t Level(std::uint8_t byte, int bits)
    {
        if (bits == 8)
            return byte;
        const std::uint32_t top = (1u << bits) - 1;
        return (byte * top + 127) / 255;
    }
    [[nodiscard]] static std::uint8_t Byte(std::uint32_t level, int bits)
    {
        if (bits == 8)
            return static_cast<std::uint8_t>(level);
        const std::uint32_t top = (1u << bits) - 1;
        return static_cast<std::uint8_t>(((level & top) * 255 + top / 2) / top);
    }
};

// A view of the 32-bit pixel memory that the host presents. It owns nothing.
// A default-constructed canvas is empty (0 by 0): every drawing on it does nothing.
struct Canvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // pixels from one row to the next
    PixelFormat format;

    [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
    [[nodiscard]] bool Contains(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    [[nodiscard]] std::uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
    [[nodiscard]] std::uint32_t At(int x, int y) const { return Row(y)[x]; }

    void Fill(std::uint32_t pixel) const
    {
        if (Empty())
            return;
        FillRows(pixels, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
            static_cast<std::size_t>(pitch), pixel);
    }
};

}
