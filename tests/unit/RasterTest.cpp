#include "runtime/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using runtime::PointF;

namespace {

// A tiny canvas inside a larger buffer: the guard pixels around it must never change.
class TinyCanvas {
public:
    TinyCanvas(int width, int height)
        : width_(width)
        , height_(height)
        , memory_(static_cast<std::size_t>((width + 2 * guard) * (height + 2 * guard)), guardPixel)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Cell(x, y) = 0;
    }

    [[nodiscard]] runtime::Canvas Canvas()
    {
        return { &Cell(0, 0), width_, height_, width_ + 2 * guard, runtime::PixelFormat {} };
    }

    // '#' for drawn pixels, '.' for the rest, one string per row.
    [[nodiscard]] std::vector<std::string> Picture()
    {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x)
                row += Cell(x, y) == ink ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    [[nodiscard]] bool GuardsIntact() const
    {
        std::size_t guards = 0;
        for (std::uint32_t pixel : memory_)
            guards += pixel == guardPixel;
        return guards == memory_.size() - static_cast<std::size_t>(width_ * height_);
    }

    static constexpr std::uint32_t ink = 0x00FFFFFF;

private:
    static constexpr int guard = 3;
    static constexpr std::uint32_t guardPixel = 0xDEADBEEF;

    std::uint32_t& Cell(int x, int y)
    {
        return memory_[static_cast<std::size_t>((y + guard) * (width_ + 2 * guard) + x + guard)];
    }
    int width_;
    int height_;
    std::vector<std::uint32_t> memory_;
};

using Picture = std::vector<std::string>;

}

TEST(Line, CoversEveryPixelFromStartToEndBothIncluded)
{
    const struct {
        const char* name;
        PointF from;
        PointF to;
        Picture expected;
    } cases[] = {
        { "horizontal", { 1, 1 }, { 4, 1 }, { ".....", ".####", ".....", "....." } },
        { "horizontal backwards", { 4, 2 }, { 0, 2 }, { ".....", ".....", "#####", "....." } },
        { "vertical", { 2, 0 }, { 2, 3 }, { "..#..", "..#..", "..#..", "..#.." } },
        { "single point", { 3.9f, 2.1f }, { 3.2f, 2.7f }, { ".....", ".....", "...#.", "....." } },
        { "diagonal", { 0, 0 }, { 3, 3 }, { "#....", ".#...", "..#..", "...#." } },
        { "shallow, halves away from the start", { 0, 0 }, { 4, 1 }, { "##...", "..###", ".....", "....." } },
        { "shallow backwards", { 4, 1 }, { 0, 0 }, { "###..", "...##", ".....", "....." } },
        { "steep", { 0, 0 }, { 1, 3 }, { "#....", "#....", ".#...", ".#..." } },
        { "coordinates name the pixel at their floor", { 0.99f, 1.5f }, { 3.99f, 1.01f },
            { ".....", "####.", ".....", "....." } },
        { "clipped at both ends", { -3, 1 }, { 9, 1 }, { ".....", "#####", ".....", "....." } },
        { "end one past the last pixel", { 0, 3 }, { 5, 3 }, { ".....", ".....", ".....", "#####" } },
        { "clipped diagonal keeps its slope", { -2, -2 }, { 6, 6 }, { "#....", ".#...", "..#..", "...#." } },
        { "wholly outside", { -5, -1 }, { 9, -1 }, { ".....", ".....", ".....", "....." } },
        { "negative fractions floor downwards", { -0.5f, 0 }, { 1, 0 }, { "##...", ".....", ".....", "....." } },
    };
    for (const auto& c : cases) {
        TinyCanvas canvas(5, 4);
        runtime::DrawLine(canvas.Canvas(), c.from, c.to, TinyCanvas::ink);
        EXPECT_EQ(canvas.Picture(), c.expected) << c.name;
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
    }
}

TEST(Line, FarOutsideOrNotANumberDrawsNothingAndStaysInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        PointF from;
        PointF to;
    } cases[] = {
        { { nan, 0 }, { 3, 3 } },
        { { 0, 0 }, { inf, 3 } },
        { { -1e30f, -1e30f }, { -1e30f, 1e30f } },
        { { 1e30f, 2 }, { 1e30f, 3 } },
    };
    for (const auto& c : cases) {
        TinyCanvas canvas(5, 4);
        runtime::DrawLine(canvas.Canvas(), c.from, c.to, TinyCanvas::ink);
        EXPECT_EQ(canvas.Picture(), Picture({ ".....", ".....", ".....", "....." }));
        EXPECT_TRUE(canvas.GuardsIntact());
    }
    // A huge line across the canvas is still clipped, not wrapped.
    TinyCanvas canvas(5, 4);
    runtime::DrawLine(canvas.Canvas(), { -1e30f, 1 }, { 1e30f, 1 }, TinyCanvas::ink);
    EXPECT_EQ(canvas.Picture(), Picture({ ".....", "#####", ".....", "....." }));
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(BoxOutline, IsOnePixelWideWithItsCornersIncluded)
{
    const struct {
        const char* name;
        PointF corner;
        PointF opposite;
        Picture expected;
    } cases[] = {
        { "edge of the canvas", { 0, 0 }, { 4, 3 }, { "#####", "#...#", "#...#", "#####" } },
        { "corners in any order", { 3, 2 }, { 1, 0 }, { ".###.", ".#.#.", ".###.", "....." } },
        { "one pixel", { 2, 1 }, { 2, 1 }, { ".....", "..#..", ".....", "....." } },
        { "a flat box is a line", { 0, 2 }, { 4, 2 }, { ".....", ".....", "#####", "....." } },
        { "partly outside", { 2, -1 }, { 9, 2 }, { "..#..", "..#..", "..###", "....." } },
    };
    for (const auto& c : cases) {
        TinyCanvas canvas(5, 4);
        runtime::DrawBoxOutline(canvas.Canvas(), c.corner, c.opposite, TinyCanvas::ink);
        EXPECT_EQ(canvas.Picture(), c.expected) << c.name;
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
    }
}

TEST(CircleOutline, FollowsTheMidpointRule)
{
    const struct {
        const char* name;
        PointF center;
        std::int64_t radius;
        Picture expected;
    } cases[] = {
        { "radius 0 is one pixel", { 3, 3 }, 0,
            { ".......", ".......", ".......", "...#...", ".......", ".......", "......." } },
        { "radius 1", { 3, 3 }, 1, { ".......", ".......", "...#...", "..#.#..", "...#...", ".......", "......." } },
        { "radius 2", { 3.7f, 3.2f }, 2,
            { ".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......." } },
        { "radius 3", { 3, 3 }, 3, { "..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.." } },
        { "clipped", { 0, 0 }, 3, { "...#...", "...#...", "..#....", "##.....", ".......", ".......", "......." } },
    };
    for (const auto& c : cases) {
        TinyCanvas canvas(7, 7);
        runtime::DrawCircleOutline(canvas.Canvas(), c.center, c.radius, TinyCanvas::ink);
        EXPECT_EQ(canvas.Picture(), c.expected) << c.name;
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
    }
}

TEST(CircleOutline, FarOffOrAroundTheWholeCanvasDrawsNothing)
{
    const struct {
        PointF center;
        std::int64_t radius;
    } cases[] = {
        { { 100, 100 }, 10 },
        { { 3, 3 }, 1000000 },
        { { std::numeric_limits<float>::quiet_NaN(), 3 }, 2 },
        { { 3, 3 }, -1 },
    };
    for (const auto& c : cases) {
        TinyCanvas canvas(7, 7);
        runtime::DrawCircleOutline(canvas.Canvas(), c.center, c.radius, TinyCanvas::ink);
        EXPECT_EQ(canvas.Picture(), Picture(7, "......."));
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(Drawing, OnAnEmptyCanvasDoesNothing)
{
    const runtime::Canvas empty;
    runtime::DrawLine(empty, { 0, 0 }, { 5, 5 }, 1);
    runtime::DrawBoxOutline(empty, { 0, 0 }, { 5, 5 }, 1);
    runtime::DrawCircleOutline(empty, { 0, 0 }, 5, 1);
    empty.Fill(1);
}
