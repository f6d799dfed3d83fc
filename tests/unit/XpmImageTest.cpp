#include "runtime/XpmImage.h"

#include "form1/Icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using runtime::DecodeXpm;
using runtime::Image;

constexpr std::uint32_t kNone = 0x00000000u;

std::uint32_t PixelAt(const Image& image, int x, int y)
{
    return image.argb.at(static_cast<std::size_t>(y * image.width + x));
}

TEST(XpmImage, DecodesEveryPixelOfATwoByTwoWithTwoCharactersPerPixel)
{
    // The first code contains a space; the second colour line carries keys that are ignored.
    const char* const picture[] = {
        "2 2 3 2",
        "a  c #FF0000",
        "#. s edge m black c #0f0",
        "-- c None",
        "a #.",
        "--a ",
    };
    const runtime::XpmDecodeResult result = DecodeXpm(picture);
    ASSERT_TRUE(result.image) << result.error;
    EXPECT_TRUE(result.error.empty());
    const Image& image = *result.image;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.argb, (std::vector<std::uint32_t> { 0xFFFF0000u, 0xFF00FF00u, kNone, 0xFFFF0000u }));
}

TEST(XpmImage, AcceptsAHotspotAndAnExtensionMarkerInTheHeader)
{
    for (const char* header : { "3 1 1 1 0 0", "3 1 1 1 XPMEXT", " 3\t1 1 1 2 0 XPMEXT " }) {
        const char* const picture[] = { header, "x c black", "xxx" };
        const runtime::XpmDecodeResult result = DecodeXpm(picture);
        ASSERT_TRUE(result.image) << header << ": " << result.error;
        EXPECT_EQ(result.image->argb, (std::vector<std::uint32_t>(3, 0xFF000000u))) << header;
    }
}

TEST(XpmImage, ReadsColourValuesInEveryAcceptedSpelling)
{
    struct Case {
        const char* line;
        std::uint32_t argb;
    };
    const Case cases[] = {
        { "x c None", kNone },
        { "x c none", kNone },
        { "x c #abc", 0xFFAABBCCu },
        { "x c #ABC", 0xFFAABBCCu },
        { "x c #A0b1C2", 0xFFA0B1C2u },
        { "x c #123456789", 0xFF124578u },
        { "x c #FFFF80000000", 0xFFFF8000u },
        { "x c black", 0xFF000000u },
        { "x c White", 0xFFFFFFFFu },
        { "x m white c #102030 s fill", 0xFF102030u },
        { "x\tc\t#000001", 0xFF000001u },
    };
    for (const Case& c : cases) {
        const char* const picture[] = { "1 1 1 1", c.line, "x" };
        const runtime::XpmDecodeResult result = DecodeXpm(picture);
        ASSERT_TRUE(result.image) << c.line << ": " << result.error;
        EXPECT_EQ(result.image->argb.at(0), c.argb) << c.line;
    }
}

TEST(XpmImage, RejectsMalformedPicturesWithAnErrorNamingTheFault)
{
    // A row that has no terminator: the decoder may look at one character past the width,
    // no further (the sanitizer build catches a longer read).
    static const std::array<char, 2> unterminatedRow { 'x', 'x' };
    struct Case {
        const char* name;
        std::vector<const char*> lines; // exactly the strings given; nullptr ends a short array
        const char* errorMentions;
    };
    const std::vector<Case> cases = {
        { "no header", { nullptr }, "header is missing" },
        { "empty header", { "", "x c black", "x" }, "header" },
        { "three numbers", { "1 1 1", "x c black", "x" }, "header" },
        { "a word for a number", { "1 one 1 1", "x c black", "x" }, "'one' is not a whole number" },
        { "a negative size", { "1 -1 1 1", "x c black", "x" }, "not a whole number" },
        { "zero width", { "0 1 1 1", "x c black", "x" }, "size" },
        { "absurd width", { "1025 1 1 1", "x c black", "x" }, "size" },
        { "absurd height", { "1 100000 1 1", "x c black", "x" }, "size" },
        { "number overflow", { "1 99999999999999999999 1 1", "x c black", "x" }, "whole number" },
        { "no colours", { "1 1 0 1", "x" }, "colour count" },
        { "absurd colour count", { "1 1 5000 1", "x c black", "x" }, "colour count" },
        { "three chars per pixel", { "1 1 1 3", "xxx c black", "xxx" }, "characters per pixel" },
        { "trailing junk in header", { "1 1 1 1 0", "x c black", "x" }, "header" },
        { "colour line missing", { "1 1 2 1", "x c black", nullptr }, "colour line 2 is missing" },
        { "colour line shorter than its code", { "1 1 1 2", "x", "xx" }, "shorter than its pixel code" },
        { "unknown colour key", { "1 1 1 1", "x q #FFFFFF", "x" }, "unknown key 'q'" },
        { "no c value", { "1 1 1 1", "x m black", "x" }, "no c (colour) value" },
        { "c key without value", { "1 1 1 1", "x c", "x" }, "no c (colour) value" },
        { "two c values", { "1 1 1 1", "x c black c white", "x" }, "two c values" },
        { "unknown colour name", { "1 1 1 1", "x c chartreuse", "x" }, "unknown colour 'chartreuse'" },
        { "bad hex digit", { "1 1 1 1", "x c #GG0000", "x" }, "unknown colour" },
        { "wrong hex length", { "1 1 1 1", "x c #12345", "x" }, "unknown colour" },
        { "repeated pixel code", { "1 1 2 1", "x c black", "x c white", "x" }, "repeats" },
        { "too few rows", { "1 3 1 1", "x c black", "x", "x", nullptr }, "row 3 is missing" },
        { "short row", { "3 2 1 1", "x c black", "xxx", "xx" }, "row 2 is shorter than 3" },
        { "long row", { "3 2 1 1", "x c black", "xxxx", "xxx" }, "row 1 is longer than 3" },
        { "half a two-char pixel", { "2 1 1 2", "ab c black", "aba" }, "shorter than 4" },
        { "unterminated long row", { "1 1 1 1", "x c black", unterminatedRow.data() }, "longer" },
        { "pixel with no colour", { "2 1 1 1", "x c black", "xz" }, "column 2: 'z' is not one of" },
        { "unprintable pixel", { "1 1 1 1", "x c black", "\x01" }, "'\\x01'" },
    };
    for (const Case& c : cases) {
        const runtime::XpmDecodeResult result = DecodeXpm(c.lines.data());
        EXPECT_FALSE(result.image) << c.name;
        EXPECT_NE(result.error.find(c.errorMentions), std::string::npos)
            << c.name << ": got \"" << result.error << "\"";
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << c.name;
    }
    EXPECT_FALSE(DecodeXpm(nullptr).image);
    EXPECT_FALSE(DecodeXpm(nullptr).error.empty());
}

bool IsOpaqueYellow(std::uint32_t argb)
{
    const std::uint32_t alpha = argb >> 24, red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    return alpha == 0xFF && red >= 0xC0 && green >= 0xA0 && blue <= 0x60;
}

bool IsOpaqueDark(std::uint32_t argb)
{
    const std::uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    return (argb >> 24) == 0xFF && red + green + blue < 3 * 0x50;
}

int HeaderColourCount(const char* header)
{
    std::istringstream in(header);
    int width = 0, height = 0, colours = 0;
    in >> width >> height >> colours;
    return colours;
}

TEST(XpmImage, ShippedIconsAreSmileysInTwoSizes)
{
    const auto pictures = form1::IconPictures();
    ASSERT_EQ(pictures.size(), 2u);
    const std::array<int, 2> sides { 32, 16 };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int side = sides[i];
        SCOPED_TRACE(std::to_string(side) + "x" + std::to_string(side));
        const runtime::XpmDecodeResult result = DecodeXpm(pictures[i]);
        ASSERT_TRUE(result.image) << result.error;
        const Image& icon = *result.image;
        ASSERT_EQ(icon.width, side);
        ASSERT_EQ(icon.height, side);
        EXPECT_LE(HeaderColourCount(pictures[i][0]), 16);
        EXPECT_LE(std::set<std::uint32_t>(icon.argb.begin(), icon.argb.end()).size(), 16u);

        for (std::uint32_t argb : icon.argb)
            EXPECT_TRUE((argb >> 24) == 0 || (argb >> 24) == 0xFF) << std::hex << argb;
        const int far = side - 1;
        for (auto [x, y] : { std::pair { 0, 0 }, { far, 0 }, { 0, far }, { far, far } })
            EXPECT_EQ(PixelAt(icon, x, y), kNone) << "corner " << x << "," << y;
        EXPECT_TRUE(IsOpaqueYellow(PixelAt(icon, side / 2, side / 2))) << std::hex << PixelAt(icon, side / 2, side / 2);

        // Walking in from each side along the middle, the face starts with its dark outline.
        const int middle = side / 2;
        auto firstOpaque = [&](int x, int y, int stepX, int stepY) {
            while (PixelAt(icon, x, y) == kNone) {
                x += stepX;
                y += stepY;
            }
            return PixelAt(icon, x, y);
        };
        EXPECT_TRUE(IsOpaqueDark(firstOpaque(0, middle, 1, 0)));
        EXPECT_TRUE(IsOpaqueDark(firstOpaque(far, middle, -1, 0)));
        EXPECT_TRUE(IsOpaqueDark(firstOpaque(middle, 0, 0, 1)));
        EXPECT_TRUE(IsOpaqueDark(firstOpaque(middle, far, 0, -1)));
    }
}

} // namespace
