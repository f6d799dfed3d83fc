#pragma once

#include "runtime/Canvas.h"

#include <cstddef>
#include <linux/fb.h>
#include <optional>
#include <string>

namespace runtime {

// Where the visible screen is in a frame-buffer device's memory and how its pixels are laid out.
struct FrameBufferLayout {
    int width = 0; // the visible size, in pixels
    int height = 0;
    int bytesPerPixel = 4;       // 2, 3 or 4
    int pitch = 0;               // bytes from one row to the next
    std::size_t offset = 0;      // bytes from the start of the memory to the visible top left pixel
    std::size_t memoryBytes = 0; // what must be mapped from the start: up to the visible area's end
    PixelFormat format;
};

// The layout the kernel describes, when the program can draw every screen exactly in it: packed
// true-colour pixels of 16, 24 or 32 bits, channels of at most 10 bits in their low-bit-first
// order, and a visible area inside the memory. Otherwise empty, with `whyNot` saying why.
[[nodiscard]] std::optional<FrameBufferLayout> DescribeFrameBuffer(
    const fb_var_screeninfo& variable, const fb_fix_screeninfo& fixed, std::string& whyNot);

}
