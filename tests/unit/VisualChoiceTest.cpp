#include "runtime/x11/VisualChoice.h"

#include "runtime/PixelPack.h"

#include <gtest/gtest.h>

#include <bit>
#include <variant>
#include <vector>

namespace {

using runtime::ChooseVisual;
using runtime::ChosenVisual;
using runtime::VisualOffer;

constexpr std::uint8_t directColorClass = 5;
constexpr std::uint8_t pseudoColorClass = 3;

constexpr VisualOffer trueColor24 { 0x21, runtime::trueColorClass, 24, 32, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr VisualOffer trueColor24Bgr { 0x22, runtime::trueColorClass, 24, 32, 0x0000FF, 0x00FF00, 0xFF0000 };
constexpr VisualOffer trueColor32 { 0x23, runtime::trueColorClass, 32, 32, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr VisualOffer directColor24 { 0x24, directColorClass, 24, 32, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr VisualOffer trueColor30 { 0x25, runtime::trueColorClass, 30, 32, 0x3FF00000, 0x000FFC00, 0x000003FF };
constexpr VisualOffer trueColor16 { 0x26, runtime::trueColorClass, 16, 16, 0xF800, 0x07E0, 0x001F };
constexpr VisualOffer pseudoColor8 { 0x27, pseudoColorClass, 8, 8, 0, 0, 0 };
constexpr VisualOffer trueColor8 { 0x28, runtime::trueColorClass, 8, 8, 0xE0, 0x1C, 0x03 };
constexpr VisualOffer trueColor16Gapped { 0x29, runtime::trueColorClass, 16, 16, 0xF000 | 0x0400, 0x03E0, 0x001F };
constexpr VisualOffer trueColor15 { 0x2A, runtime::trueColorClass, 15, 16, 0x7C00, 0x03E0, 0x001F };
constexpr VisualOffer trueColor24Packed { 0x2B, runtime::trueColorClass, 24, 24, 0xFF0000, 0x00FF00, 0x0000FF };

struct VisualCase {
    const char* name;
    std::uint32_t byDefault;
    std::vector<VisualOffer> offers;
    std::uint32_t chosen; // 0: refused
};

class VisualChoiceTest : public testing::TestWithParam<VisualCase> { };

INSTANTIATE_TEST_SUITE_P(Screens, VisualChoiceTest,
    testing::Values(VisualCase { "TrueColor24ByDefault", 0x21, { trueColor32, trueColor24 }, 0x21 },
        VisualCase { "BlueInTheHighByte", 0x22, { trueColor24Bgr }, 0x22 },
        // A depth-32 visual carries alpha that a compositor may blend: its depth-24 sibling is taken.
        VisualCase { "TrueColor32ByDefaultWithA24", 0x23, { trueColor32, trueColor24 }, 0x21 },
        VisualCase { "TrueColor32Alone", 0x23, { trueColor32 }, 0x23 },
        // The colour map of a DirectColor default stands between every window and the screen.
        VisualCase { "DirectColorByDefault", 0x24, { directColor24, trueColor24 }, 0 },
        VisualCase { "PseudoColorByDefault", 0x27, { pseudoColor8, trueColor24 }, 0 },
        VisualCase { "ThirtyBits", 0x25, { trueColor30, trueColor32 }, 0x25 },
        // What Xvfb offers at depth 16: the default and depth-32 visuals with alpha.
        VisualCase { "SixteenBits", 0x26, { trueColor16, trueColor32 }, 0x26 },
        VisualCase { "FifteenBits", 0x2A, { trueColor15 }, 0x2A },
        VisualCase { "SixteenBitsByDefaultWithA24", 0x26, { trueColor16, trueColor24 }, 0x21 },
        VisualCase { "ThreeBytesAPixel", 0x2B, { trueColor24Packed }, 0x2B },
        // One byte a pixel is not drawn; a mask in two pieces is no channel of levels.
        VisualCase { "EightBitTrueColor", 0x28, { trueColor8 }, 0 },
        VisualCase { "MaskInTwoPieces", 0x29, { trueColor16Gapped }, 0 }),
    [](const testing::TestParamInfo<VisualCase>& info) { return std::string(info.param.name); });

TEST_P(VisualChoiceTest, TakesOnlyAVisualWhosePixelsAreTheTestColours)
{
    const auto choice = ChooseVisual(GetParam().byDefault, GetParam().offers, false);
    if (GetParam().chosen == 0) {
        ASSERT_TRUE(std::holds_alternative<std::string>(choice));
        EXPECT_FALSE(std::get<std::string>(choice).empty());
        return;
    }
    ASSERT_TRUE(std::holds_alternative<ChosenVisual>(choice)) << std::get<std::string>(choice);
    EXPECT_EQ(std::get<ChosenVisual>(choice).id, GetParam().chosen);
}

TEST(VisualChoice, EncodesRedWhereTheVisualAndTheServersByteOrderPutIt)
{
    const runtime::Rgb red { 0xFF, 0, 0 };
    const auto rgb = std::get<ChosenVisual>(ChooseVisual(0x21, std::vector { trueColor24 }, false));
    const auto bgr = std::get<ChosenVisual>(ChooseVisual(0x22, std::vector { trueColor24Bgr }, false));
    EXPECT_EQ(rgb.pixelValues.Encode(red), 0xFF0000u);
    EXPECT_EQ(bgr.pixelValues.Encode(red), 0x0000FFu);
    // The frame's words in this machine's order; a server reading them the other way round sees
    // them mirrored, so the canvas holds them mirrored. A pixel value in a request is not.
    const auto mirrored = std::get<ChosenVisual>(ChooseVisual(0x21, std::vector { trueColor24 }, true));
    const bool little = std::endian::native == std::endian::little;
    EXPECT_EQ(rgb.format.Encode(red), little ? 0xFF0000u : 0x0000FF00u);
    EXPECT_EQ(mirrored.format.Encode(red), little ? 0x0000FF00u : 0xFF0000u);
    EXPECT_EQ(mirrored.pixelValues.Encode(red), 0xFF0000u);
}

struct EncodingCase {
    const char* name;
    VisualOffer visual;
    // The server's pixel of red, green, blue, black and white, and of the grey the window starts in.
    std::uint32_t red, green, blue, black, white;
};

class PixelEncodingTest : public testing::TestWithParam<EncodingCase> { };

INSTANTIATE_TEST_SUITE_P(Depths, PixelEncodingTest,
    testing::Values(EncodingCase { "Depth24", trueColor24, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF },
        EncodingCase { "Depth24Bgr", trueColor24Bgr, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0xFFFFFF },
        EncodingCase { "Depth16", trueColor16, 0xF800, 0x07E0, 0x001F, 0, 0xFFFF },
        EncodingCase { "Depth15", trueColor15, 0x7C00, 0x03E0, 0x001F, 0, 0x7FFF },
        EncodingCase { "Depth30", trueColor30, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, 0x3FFFFFFF },
        EncodingCase { "ThreeBytesAPixel", trueColor24Packed, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF }),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Each test colour, drawn in the frame's format and packed into the server's image, and as a fill
// colour in a request, is the server's pixel of full red, green, blue, black or white.
TEST_P(PixelEncodingTest, TheTestColoursAreTheServersFullScalePixels)
{
    const EncodingCase& example = GetParam();
    const auto chosen = std::get<ChosenVisual>(ChooseVisual(example.visual.id, std::vector { example.visual }, false));
    ASSERT_EQ(chosen.bytesPerPixel, example.visual.bitsPerPixel / 8);
    const runtime::Rgb colours[]
        = { { 0xFF, 0, 0 }, { 0, 0xFF, 0 }, { 0, 0, 0xFF }, { 0, 0, 0 }, { 0xFF, 0xFF, 0xFF } };
    const std::uint32_t expected[] = { example.red, example.green, example.blue, example.black, example.white };

    // One row of the five colours, drawn and packed as the frame packs it.
    std::uint32_t drawn[5];
    for (int i = 0; i < 5; ++i)
        drawn[i] = chosen.format.Encode(colours[i]);
    const runtime::Canvas canvas { drawn, 5, 1, 5, chosen.format };
    std::uint8_t image[5 * 4 + 4] {};
    runtime::PackRows(canvas, image, sizeof image, chosen.bytesPerPixel);
    for (int i = 0; i < 5; ++i) {
        std::uint32_t pixel = 0;
        for (int byte = chosen.bytesPerPixel - 1; byte >= 0; --byte) // the server reads them LSBFirst here
            pixel = pixel << 8 | image[i * chosen.bytesPerPixel + byte];
        if (std::endian::native == std::endian::little) {
            EXPECT_EQ(pixel, expected[i]) << "drawn colour " << i;
        }
        EXPECT_EQ(chosen.pixelValues.Encode(colours[i]), expected[i]) << "fill colour " << i;
        EXPECT_EQ(chosen.format.Decode(drawn[i]), colours[i]) << "read back, colour " << i;
    }
    EXPECT_EQ(image[5 * chosen.bytesPerPixel], 0) << "written past the row";
}

TEST(VisualChoice, RefusesChannelsOfOtherWidthsFromAServerOfTheOtherByteOrder)
{
    // Only whole bytes of a 32-bit word come through a server that reads words the other way.
    EXPECT_TRUE(std::holds_alternative<ChosenVisual>(ChooseVisual(0x21, std::vector { trueColor24 }, true)));
    const bool bigServerToThisMachine = std::endian::native == std::endian::little;
    EXPECT_EQ(
        std::holds_alternative<std::string>(ChooseVisual(0x26, std::vector { trueColor16 }, bigServerToThisMachine)),
        true);
    EXPECT_EQ(
        std::holds_alternative<std::string>(ChooseVisual(0x25, std::vector { trueColor30 }, bigServerToThisMachine)),
        true);
}

} // namespace
