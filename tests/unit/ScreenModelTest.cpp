// The model the tests check the program against, checked against pictures worked out by hand.
#include "support/ExpectedScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using model::black;
using model::ExpectedScreen;
using model::Size;
using model::white;

// A plain canvas painted by a function of the pixel.
struct PaintedCanvas {
    template <typename Paint>
    PaintedCanvas(Size size, Paint paint)
        : pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height))
        , canvas { pixels.data(), size.width, size.height, size.width, {} }
    {
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                canvas.Row(y)[x] = canvas.format.Encode(paint(x, y) ? white : black);
    }
    std::vector<std::uint32_t> pixels;
    runtime::Canvas canvas;
};

}

TEST(PatternModel, KeepsThePixelsItWasDrawnWithAfterAResize)
{
    // Drawn for 10x8: centre row 4 and column 5 run to x = 10 and y = 8, one past the old
    // canvas; the frame is at x 0 and 9, y 0 and 7; the circle has radius 4 around (5, 4),
    // with first-octant points (0, 4), (1, 4), (2, 3) and (3, 3).
    const std::vector<std::pair<int, int>> inkSeen
        = { { 0, 4 }, { 10, 4 }, { 5, 0 }, { 5, 8 }, { 9, 0 }, { 9, 7 }, { 0, 7 }, { 1, 4 }, { 9, 4 } };
    const PaintedCanvas grown({ 16, 12 }, [&](int x, int y) {
        const bool centreLines = (y == 4 && x <= 10) || (x == 5 && y <= 8);
        const bool frame = ((y == 0 || y == 7) && x <= 9) || ((x == 0 || x == 9) && y <= 7);
        const int dx = std::abs(x - 5), dy = std::abs(y - 4);
        const int a = std::min(dx, dy), b = std::max(dx, dy);
        const bool circle = (a == 0 && b == 4) || (a == 1 && b == 4) || (a == 2 && b == 3) || (a == 3 && b == 3);
        return centreLines || frame || circle;
    });
    const ExpectedScreen pattern = ExpectedScreen::Pattern({ 10, 8 });
    const auto difference = pattern.Compare(grown.canvas);
    EXPECT_FALSE(difference) << *difference;
    for (const auto& [x, y] : inkSeen)
        EXPECT_EQ(grown.canvas.format.Decode(grown.canvas.At(x, y)), white) << x << "," << y;

    const PaintedCanvas fresh({ 16, 12 }, [](int, int) { return false; });
    EXPECT_TRUE(pattern.Compare(fresh.canvas));
}
