#include "runtime/x11/VisualChoice.h"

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
        VisualCase { "ThirtyBits", 0x25, { trueColor30 }, 0 }, VisualCase { "SixteenBits", 0x26, { trueColor16 }, 0 },
        VisualCase { "SixteenBitsByDefaultWithA24", 0x26, { trueColor16, trueColor24 }, 0x21 }),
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

} // namespace
