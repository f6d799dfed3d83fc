#pragma once

#include <cstdint>
#include <span>

namespace runtime {

// One size of a window's icon: width * height pixels, row by row, each 0xAARRGGBB with
// straight alpha.
struct IconImage {
    int width;
    int height;
    std::span<const std::uint32_t> argb;
};

}
