// Screens whose pixels are not 8 bits a channel: every test colour must land on the channel's
// end levels exactly, and the packed memory must hold exactly the pixels the canvas holds.

#include "runtime/Canvas.h"
#include "runtime/PixelPack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using runtime::PixelFormat;
using runtime::Rgb;

constexpr PixelFormat rgb565 { 11, 5, 0, 5, 6, 5 };
constexpr PixelFormat bgr565 { 0, 5, 11, 5, 6, 5 };
constexpr PixelFormat rgb30 { 20, 10, 0, 10, 10, 10 };
constexpr PixelFormat xrgb32 {};

struct EncodeCase {
    const char* name;
    PixelFormat format;
    Rgb colour;
    std::uint32_t pixel;
};

void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class PixelFormatEncode : public testing::TestWithParam<EncodeCase> { };

TEST_P(PixelFormatEncode, PutsEveryTestColourOnTheChannelsEnds)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(c.format.Encode(c.colour), c.pixel);
    EXPECT_EQ(c.format.Decode(c.pixel), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatEncode,
    testing::Values(EncodeCase { "Red565", rgb565, { 0xFF, 0, 0 }, 0xF800 },
        EncodeCase { "Green565", rgb565, { 0, 0xFF, 0 }, 0x07E0 },
        EncodeCase { "Blue565", rgb565, { 0, 0, 0xFF }, 0x001F },
        EncodeCase { "White565", rgb565, { 0xFF, 0xFF, 0xFF }, 0xFFFF },
        EncodeCase { "Black565", rgb565, { 0, 0, 0 }, 0 }, EncodeCase { "RedBgr565", bgr565, { 0xFF, 0, 0 }, 0x001F },
        EncodeCase { "Red30", rgb30, { 0xFF, 0, 0 }, 0x3FF00000 },
        EncodeCase { "Blue30", rgb30, { 0, 0, 0xFF }, 0x000003FF },
        EncodeCase { "White30", rgb30, { 0xFF, 0xFF, 0xFF }, 0x3FFFFFFF },
        EncodeCase { "Grey32", xrgb32, { 0xC0, 0xC0, 0xC0 }, 0xC0C0C0 }),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(PixelFormat, TakesTheNearestLevelOfANarrowChannel)
{
    // 0xC0 of 255 is 23.34 of 31 and 47.44 of 63.
    EXPECT_EQ(rgb565.Encode({ 0xC0, 0xC0, 0xC0 }), (23u << 11) | (47u << 5) | 23u);
}

// A 3 by 2 canvas with a different pixel in each place, packed with a pitch wider than a row:
// each row's pixels land in order, and the bytes past the row are left alone.
struct PackCase {
    const char* name;
    int bytesPerPixel;
};

class PixelPackTest : public testing::TestWithParam<PackCase> { };

TEST_P(PixelPackTest, WritesEachPixelsLowBytesAndNothingPastTheRow)
{
    const int bytes = GetParam().bytesPerPixel;
    std::array<std::uint32_t, 8> pixels { 0x010203, 0x040506, 0x070809, 0xEEEEEE, 0x0A0B0C, 0x0D0E0F, 0x101112,
        0xEEEEEE };
    const runtime::Canvas canvas { pixels.data(), 3, 2, 4, xrgb32 };
    const int pitch = 3 * bytes + 5;
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(2 * pitch), 0xAA);
    runtime::PackRows(canvas, memory.data(), pitch, bytes);

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint32_t packed = 0;
            std::memcpy(&packed, memory.data() + y * pitch + x * bytes, static_cast<std::size_t>(bytes));
            const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
            EXPECT_EQ(packed, canvas.At(x, y) & mask) << "pixel " << x << "," << y;
        }
        for (int i = 3 * bytes; i < pitch; ++i)
            EXPECT_EQ(memory[static_cast<std::size_t>(y * pitch + i)], 0xAA) << "byte " << i << " of row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelPackTest,
    testing::Values(PackCase { "TwoBytes", 2 }, PackCase { "ThreeBytes", 3 }, PackCase { "FourBytes", 4 }),
    [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

}
