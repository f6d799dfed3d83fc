#pragma once

#include "runtime/Canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct Size {
    int width = 0;
    int height = 0;
};

// What the canvas should show, written from what a user is meant to see rather than from
// the runtime's drawing code. A pattern is kept as it was drawn: in pixels of the area it
// was drawn for, painted again unchanged (and clipped) on a canvas of another size.
class ExpectedScreen {
public:
    static ExpectedScreen Solid(runtime::Rgb colour);
    static ExpectedScreen Pattern(Size drawnFor);

    // Compares every pixel; says where the first difference is.
    [[nodiscard]] std::optional<std::string> Compare(const runtime::Canvas& canvas) const;
    [[nodiscard]] std::string Describe() const;

private:
    struct Point {
        std::int64_t x;
        std::int64_t y;
    };

    void ExpectedRow(int y, int width, const runtime::PixelFormat& format, std::vector<std::uint32_t>& row) const;

    bool pattern_ = false;
    runtime::Rgb colour_;
    Size drawnFor_;
    std::vector<Point> circle_; // sorted by row
};

}
