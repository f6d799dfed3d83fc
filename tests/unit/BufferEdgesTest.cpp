// The columns and rows a Wayland buffer has beyond the canvas repeat the canvas's last column
// and row; the canvas itself and whatever lies past the buffer's width in a row stay as they were.
#include "runtime/wayland/BufferEdges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using runtime::wayland::RepeatCanvasEdges;

constexpr std::uint32_t unset = 0xDEAD;

}

TEST(BufferEdgesTest, RepeatTheCanvassLastColumnAndRow)
{
    // A 3x2 canvas in a 5x4 buffer whose rows are 6 pixels apart.
    std::vector<std::uint32_t> pixels = {
        1, 2, 3, unset, unset, unset,             //
        4, 5, 6, unset, unset, unset,             //
        unset, unset, unset, unset, unset, unset, //
        unset, unset, unset, unset, unset, unset, //
    };
    RepeatCanvasEdges(pixels.data(), 6, 3, 2, 5, 4);
    const std::vector<std::uint32_t> expected = {
        1, 2, 3, 3, 3, unset, //
        4, 5, 6, 6, 6, unset, //
        4, 5, 6, 6, 6, unset, //
        4, 5, 6, 6, 6, unset, //
    };
    EXPECT_EQ(pixels, expected);
}

TEST(BufferEdgesTest, LeaveABufferOfTheCanvasSizeOrAnEmptyCanvasAlone)
{
    struct Case {
        int canvasWidth, canvasHeight;
    } const cases[] = { { 2, 2 }, { 0, 2 }, { 2, 0 } };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels = { 1, 2, 3, 4 };
        RepeatCanvasEdges(pixels.data(), 2, c.canvasWidth, c.canvasHeight, 2, 2);
        EXPECT_EQ(pixels, (std::vector<std::uint32_t> { 1, 2, 3, 4 })) << c.canvasWidth << "x" << c.canvasHeight;
    }
}
