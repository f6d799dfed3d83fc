// Twips per pixel from a screen's width in pixels and in millimetres, as every host gives it to
// the form: the screen's own density where it is believable, 96 dpi where it is not.

#include "runtime/Twips.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ScreenWidth {
    const char* name;
    int pixels;
    int millimetres;
    float twipsPerPixel;
    friend void PrintTo(const ScreenWidth& width, std::ostream* out) { *out << width.name; }
};

const ScreenWidth screenWidths[] = {
    { "At96Dpi", 1920, 508, 15 },
    { "At192Dpi", 3840, 508, 7.5f },
    { "AtTheLowestBelievable24Dpi", 240, 254, 60 },
    { "AtTheHighestBelievable2400Dpi", 24000, 254, 0.6f },
    { "NoSizeGiven", 1366, 0, 15 },
    { "ANegativeSize", 1920, -1, 15 },
    { "NoPixels", 0, 300, 15 },
    { "TooDenseToBelieve", 1920, 10, 15 },
    { "TooSparseToBelieve", 640, 1000, 15 },
};

class TwipsTest : public testing::TestWithParam<ScreenWidth> { };

INSTANTIATE_TEST_SUITE_P(Screens, TwipsTest, testing::ValuesIn(screenWidths),
    [](const testing::TestParamInfo<ScreenWidth>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(TwipsTest, PerPixelFromTheScreensWidth)
{
    EXPECT_FLOAT_EQ(runtime::TwipsPerPixelOf(GetParam().pixels, GetParam().millimetres), GetParam().twipsPerPixel);
}
