#pragma once

#include "runtime/Color.h"
#include "runtime/PixelFill.h"

#include <cstdint>

namespace runtime {

// Where the red, green and blue bytes sit in one 32-bit pixel of the presented memory.
struct PixelFormat {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;

    [[nodiscard]] std::uint32_t Encode(Rgb rgb) const
    {
        return std::uint32_t { rgb.red } << redShift | std::uint32_t { rgb.green } << greenShift
            | std::uint32_t { rgb.blue } << blueShift;
    }
    [[nodiscard]] Rgb Decode(std::uint32_t pixel) const
    {
        return { static_cast<std::uint8_t>(pixel >> redShift), static_cast<std::uint8_t>(pixel >> greenShift),
            static_cast<std::uint8_t>(pixel >> blueShift) };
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
