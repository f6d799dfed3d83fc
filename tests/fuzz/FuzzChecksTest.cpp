// The fuzzer's own checks: its expectation of the pattern agrees with the one the unit
// tests use, keeps a pattern in pixels across a resize, and its guards see a stray write.
#include "ExpectedScreen.h"
#include "GuardedHost.h"

#include "support/PatternExpectation.h"

#include <gtest/gtest.h>

namespace {

using fuzz::ExpectedScreen;
using fuzz::Size;

constexpr runtime::Rgb white { 0xFF, 0xFF, 0xFF };
constexpr runtime::Rgb black { 0, 0, 0 };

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

class PatternSizes : public testing::TestWithParam<Size> { };

INSTANTIATE_TEST_SUITE_P(Sizes, PatternSizes,
    testing::Values(Size { 1, 1 }, Size { 2, 2 }, Size { 3, 3 }, Size { 5, 2 }, Size { 2, 9 }, Size { 64, 64 },
        Size { 1024, 768 }, Size { 1023, 767 }, Size { 1025, 769 }, Size { 7, 300 }, Size { 3840, 2160 }));

TEST_P(PatternSizes, AgreeWithTheUnitTestsExpectation)
{
    const Size size = GetParam();
    const PatternExpectation other(size.width, size.height);
    const PaintedCanvas canvas(size, [&](int x, int y) { return other.White(x, y); });
    const auto difference = ExpectedScreen::Pattern(size).Compare(canvas.canvas);
    EXPECT_FALSE(difference) << *difference;
}

TEST(PatternAfterResize, KeepsThePixelsItWasDrawnWith)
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

TEST(GuardedBuffer, SeesAWriteOutsideTheCanvas)
{
    const fuzz::GuardedBuffer buffer(5, 3, {});
    const runtime::Canvas& canvas = buffer.Canvas();
    ASSERT_GT(canvas.pitch, canvas.width);
    canvas.Row(1)[4] = 0; // the last pixel of a row is inside
    EXPECT_FALSE(buffer.Damage());
    if (fuzz::GuardsArePoisoned()) {
        EXPECT_DEATH(canvas.Row(1)[5] = 0, "use-after-poison");
        return;
    }
    canvas.Row(1)[5] = 0;
    const auto damage = buffer.Damage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(*damage, "a pixel was written past the end of row 1 of the 5x3 canvas (word 0 of it)");
}

}
