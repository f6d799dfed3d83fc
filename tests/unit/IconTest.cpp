// The icon the window carries: a smiley in 32x32 and 16x16, of at most 16 colours, each
// pixel either transparent ground or opaque.

#include "form1/Icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t transparent = 0x00000000u;

std::uint32_t PixelAt(const runtime::IconImage& image, int x, int y)
{
    return image.argb[static_cast<std::size_t>(y * image.width + x)];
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

} // namespace

TEST(Icon, IsASmileyInTwoSizes)
{
    const auto pictures = form1::IconPictures();
    ASSERT_EQ(pictures.size(), 2u);
    const int sides[] = { 32, 16 };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int side = sides[i];
        SCOPED_TRACE(std::to_string(side) + "x" + std::to_string(side));
        const runtime::IconImage& icon = pictures[i];
        ASSERT_EQ(icon.width, side);
        ASSERT_EQ(icon.height, side);
        ASSERT_EQ(icon.argb.size(), static_cast<std::size_t>(side * side));
        EXPECT_LE(std::set<std::uint32_t>(icon.argb.begin(), icon.argb.end()).size(), 16u);

        for (std::uint32_t argb : icon.argb)
            EXPECT_TRUE(argb == transparent || (argb >> 24) == 0xFF) << std::hex << argb;
        const int far = side - 1;
        for (auto [x, y] : { std::pair { 0, 0 }, { far, 0 }, { 0, far }, { far, far } })
            EXPECT_EQ(PixelAt(icon, x, y), transparent) << "corner " << x << "," << y;
        EXPECT_TRUE(IsOpaqueYellow(PixelAt(icon, side / 2, side / 2))) << std::hex << PixelAt(icon, side / 2, side / 2);

        // Walking in from each side along the middle, the face starts with its dark outline.
        const int middle = side / 2;
        auto firstOpaque = [&](int x, int y, int stepX, int stepY) {
            while (PixelAt(icon, x, y) == transparent) {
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
