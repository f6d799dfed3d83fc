// FillRows writes the pixel to every pixel of the rows and to nothing around them, wherever
// the rows start against a 16-byte boundary, and whether the fill streams past the caches
// (large frames) or not.
#include "runtime/PixelFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t guardPixel = 0xDEADBEEF;
constexpr std::uint32_t fillPixel = 0x00FF8000;
constexpr std::size_t guardAfter = 16;

struct FillCase {
    const char* name;
    std::size_t offset; // pixels from a 16-byte boundary to the first row
    std::size_t width;
    std::size_t height;
    std::size_t pitch;
};

// Rows enough for a fill of `width` pixels a row to reach the streaming size.
constexpr std::size_t StreamedRows(std::size_t width) { return runtime::streamingFillBytes / (4 * width) + 1; }

const FillCase fillCases[] = {
    { "NoPixels", 1, 0, 3, 5 },
    { "OnePixel", 1, 1, 1, 1 },
    { "LessThanABlock", 1, 3, 1, 3 },
    { "WholeBlocks", 0, 64, 1, 64 },
    { "PartBlocksAtBothEnds", 3, 67, 1, 67 },
    { "RowsApart", 2, 13, 5, 16 },
    { "StreamedFrame", 3, 1031, StreamedRows(1031), 1031 },
    { "StreamedRowsApart", 1, 1021, StreamedRows(1021), 1024 },
};

class PixelFill : public testing::TestWithParam<FillCase> { };

INSTANTIATE_TEST_SUITE_P(Shapes, PixelFill, testing::ValuesIn(fillCases),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}

TEST_P(PixelFill, WritesEveryPixelOfTheRowsAndNothingElse)
{
    const FillCase& shape = GetParam();
    const std::size_t span = shape.height == 0 ? 0 : (shape.height - 1) * shape.pitch + shape.width;
    // Plus room to move the first row off a 16-byte boundary.
    std::vector<std::uint32_t> memory(4 + span + guardAfter, guardPixel);
    std::size_t start = 0;
    while (reinterpret_cast<std::uintptr_t>(memory.data() + start) % 16 != 0)
        ++start;
    start += shape.offset;

    runtime::FillRows(memory.data() + start, shape.width, shape.height, shape.pitch, fillPixel);

    std::size_t wrong = 0;
    std::size_t firstWrong = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        const bool inRows = i >= start && i < start + span && (i - start) % shape.pitch < shape.width;
        if (memory[i] != (inRows ? fillPixel : guardPixel) && wrong++ == 0)
            firstWrong = i;
    }
    EXPECT_EQ(wrong, 0u) << "the first wrong pixel is " << firstWrong << " of " << memory.size()
                         << ", the rows start at " << start;
}
