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
    std::uint8_t scanlinePad = 32; // bits each row of an image of this depth is padded to
};

inline constexpr std::uint8_t trueColorClass = 4;

struct ChosenVisual {
    std::uint32_t id = 0;
    std::uint8_t depth = 0;
    int bytesPerPixel = 4;   // of an image of this depth: 2, 3 or 4
    int scanlinePad = 32;    // bits each row of an image is padded to
    PixelFormat format;      // of the 32-bit words the frame is drawn in
    PixelFormat pixelValues; // of a pixel value in a request (a fill colour)
};

// A visual whose pixels show the test colours exactly: TrueColor, each channel one run of bits
// (5-6-5 at depth 16, 10 bits each at depth 30: their ends are exact), 2, 3 or 4 bytes a pixel. A
// visual of depth 24 with 8 bits a channel first, the default one if it is one (it shows every
// colour as it is); else the screen's default visual; a depth-32 visual, which carries alpha that
// a compositor may blend, only when nothing else is offered. None when the default visual is not
// TrueColor, whose colour map then stands between every pixel and the screen. Otherwise the
// reason in words. `imageMostSignificantFirst`: the server reads image words big-endian, which
// only 8-bit channels in 32-bit pixels are shown through.
[[nodiscard]] std::variant<ChosenVisual, std::string> ChooseVisual(
    std::uint32_t defaultVisual, std::span<const VisualOffer> offers, bool imageMostSignificantFirst);

}
