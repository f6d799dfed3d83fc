#pragma once
// What a screen should show, pixel by pixel, written from what a user is meant to see rather
// than from the runtime's drawing code.

#include "support/ScreenRing.h"

#include "runtime/Canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

struct Size {
    int width = 0;
    int height = 0;
};

// A solid screen, or the pattern. A pattern is kept as it was drawn: in pixels of the area it
// was drawn for, shown again unchanged (and clipped) on a screen of another size until the
// next visit draws it afresh.
class ExpectedScreen {
public:
    static ExpectedScreen Solid(runtime::Rgb colour);
    static ExpectedScreen Pattern(Size drawnFor);
    // A screen of the ring; the pattern as drawn for patternDrawnFor.
    static ExpectedScreen Of(const RingScreen& screen, Size patternDrawnFor);

    // Compares every pixel; says where the first difference is.
    [[nodiscard]] std::optional<std::string> Compare(const runtime::Canvas& canvas) const;
    [[nodiscard]] std::string Describe() const;

    // Row y of a screen `width` pixels wide, as pixels of `format`.
    void Row(int y, int width, const runtime::PixelFormat& format, std::vector<std::uint32_t>& row) const;

private:
    struct Point {
        std::int64_t x;
        std::int64_t y;
    };

    bool pattern_ = false;
    runtime::Rgb colour_;
    Size drawnFor_;
    std::vector<Point> circle_; // sorted by row
};

}
