#pragma once

#include "runtime/Canvas.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace runtime {

// A visual of the X screen, as its setup lists it.
struct VisualOffer {
    std::uint32_t id = 0;
    std::uint8_t visualClass = 0; // the core protocol's class: 4 TrueColor, 5 DirectColor, ...
    std::uint8_t depth = 0;
    std::uint8_t bitsPerPixel = 0; // of a ZPixmap image of this depth
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

inline constexpr std::uint8_t trueColorClass = 4;

struct ChosenVisual {
    std::uint32_t id = 0;
    std::uint8_t depth = 0;
    PixelFormat format;      // of the words in the frame's memory
    PixelFormat pixelValues; // of a pixel value in a request (a fill colour)
};

// A visual whose pixels show the test colours exactly: TrueColor, 8 bits a channel on byte
// boundaries, 32 bits a pixel. The screen's default visual when it is one; else a visual of
// depth 24 (a depth-32 visual carries alpha, which a compositor may blend). None when the default
// visual is not TrueColor, whose colour map then stands between every pixel and the screen.
// Otherwise the reason in words. `imageMostSignificantFirst`: the server reads image words big-endian.
[[nodiscard]] std::variant<ChosenVisual, std::string> ChooseVisual(
    std::uint32_t defaultVisual, std::span<const VisualOffer> offers, bool imageMostSignificantFirst);

}
