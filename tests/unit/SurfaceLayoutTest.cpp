// How the Wayland window's surface is laid out on an output: one buffer pixel on each device
// pixel, at every scale, and no device row or column of the output left uncovered, also where the
// compositor gives only a logical size it rounded down.
#include "runtime/wayland/SurfaceLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using runtime::wayland::CoversOutput;
using runtime::wayland::LayoutInput;
using runtime::wayland::LayOutSurface;
using runtime::wayland::OutputFacts;
using runtime::wayland::SurfaceLayout;

struct Case {
    const char* name;
    LayoutInput input;
    double trueScale; // device pixels per surface unit, as the compositor maps them
    SurfaceLayout expected;
    bool overhangs; // the surface reaches past the window geometry to cover the output
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

// An output as sway 1.7 describes it: wl_output's scale rounded up to a whole number, xdg-output's
// logical size rounded down.
OutputFacts Output(int width, int height, int scale, int logicalWidth, int logicalHeight)
{
    return { .deviceWidth = width,
        .deviceHeight = height,
        .scale = scale,
        .logicalWidth = logicalWidth,
        .logicalHeight = logicalHeight,
        .physicalWidthMm = 0 };
}

LayoutInput FullScreen(OutputFacts output, int preferredScale120 = 0, bool viewporter = true)
{
    return { .configuredWidth = output.logicalWidth,
        .configuredHeight = output.logicalHeight,
        .preferredScale120 = preferredScale120,
        .output = output,
        .viewporter = viewporter };
}

SurfaceLayout Layout(int canvasWidth, int canvasHeight, int bufferWidth, int bufferHeight, int bufferScale,
    int viewportWidth, int viewportHeight, int geometryWidth, int geometryHeight)
{
    return { canvasWidth, canvasHeight, bufferWidth, bufferHeight, bufferScale, viewportWidth, viewportHeight,
        geometryWidth, geometryHeight };
}

class SurfaceLayoutTest : public testing::TestWithParam<Case> { };

const Case cases[] = {
    { "Scale1Even", FullScreen(Output(1280, 800, 1, 1280, 800)), 1, Layout(1280, 800, 1280, 800, 1, 0, 0, 1280, 800),
        false },
    { "Scale1Odd", FullScreen(Output(1023, 767, 1, 1023, 767)), 1, Layout(1023, 767, 1023, 767, 1, 0, 0, 1023, 767),
        false },
    { "Scale2", FullScreen(Output(2560, 1600, 2, 1280, 800)), 2, Layout(2560, 1600, 2560, 1600, 2, 0, 0, 1280, 800),
        false },
    // 2561 / 2 rounds down to 1280 units: the buffer takes a whole unit more, past the geometry.
    { "Scale2OddMode", FullScreen(Output(2561, 1601, 2, 1280, 800)), 2,
        Layout(2561, 1601, 2562, 1602, 2, 0, 0, 1280, 800), true },
    // No fractional scale offered: 1.5 is read from 2560 over 1706, the viewport reaches 1707.
    { "Scale1_5FromSizes", FullScreen(Output(2560, 1600, 2, 1706, 1066)), 1.5,
        Layout(2560, 1600, 2561, 1601, 1, 1707, 1067, 1706, 1066), true },
    { "Scale1_25FromSizes", FullScreen(Output(1366, 768, 2, 1092, 614)), 1.25,
        Layout(1366, 768, 1366, 768, 1, 1093, 614, 1092, 614), true },
    { "Scale1_5Preferred", FullScreen(Output(2560, 1600, 2, 1707, 1067), 180), 1.5,
        Layout(2560, 1600, 2561, 1601, 1, 1707, 1067, 1707, 1067), false },
    // The window's size rounded down where the output's logical size was rounded up.
    { "Scale1_5PreferredRoundedApart",
        { .configuredWidth = 1706,
            .configuredHeight = 1066,
            .preferredScale120 = 180,
            .output = Output(2560, 1600, 2, 1707, 1067),
            .viewporter = true },
        1.5, Layout(2560, 1600, 2561, 1601, 1, 1707, 1067, 1706, 1066), true },
    // mutter 48 asked for 1.5 on 2560x1600 draws at 2560/1704 and says 1.5 all the same.
    { "Scale1_5PreferredMutter", FullScreen(Output(2560, 1600, 2, 1704, 1065), 180), 2560 / 1704.0,
        Layout(2560, 1600, 2560, 1600, 1, 1704, 1065, 1704, 1065), false },
    { "Scale1_25PreferredExact", FullScreen(Output(1920, 1080, 2, 1536, 864), 150), 1.25,
        Layout(1920, 1080, 1920, 1080, 1, 1536, 864, 1536, 864), false },
    // Without a viewport any fraction is resampled by the compositor: the next whole scale up.
    { "Scale1_5WithoutViewport", FullScreen(Output(2560, 1600, 2, 1706, 1066), 180, false), 2,
        Layout(3412, 2132, 3412, 2132, 2, 0, 0, 1706, 1066), false },
    // A window that does not fill the output is its configured size times the output's scale.
    { "SmallerThanTheOutput",
        { .configuredWidth = 800,
            .configuredHeight = 600,
            .preferredScale120 = 0,
            .output = Output(2560, 1600, 2, 1280, 800),
            .viewporter = true },
        2, Layout(1600, 1200, 1600, 1200, 2, 0, 0, 800, 600), false },
};

INSTANTIATE_TEST_SUITE_P(Outputs, SurfaceLayoutTest, testing::ValuesIn(cases),
    [](const auto& info) { return std::string(info.param.name); });

}

TEST_P(SurfaceLayoutTest, PutsOneBufferPixelOnEachDevicePixelAndCoversTheOutput)
{
    const Case& c = GetParam();
    const SurfaceLayout layout = LayOutSurface(c.input);
    EXPECT_EQ(layout, c.expected);
    EXPECT_EQ(layout.Overhangs(), c.overhangs);

    // The compositor maps the surface's units to device pixels at its scale, rounding: that many
    // device pixels must be the buffer's own, and at least the output's.
    const auto deviceWidth = std::llround(layout.SurfaceWidth() * c.trueScale);
    const auto deviceHeight = std::llround(layout.SurfaceHeight() * c.trueScale);
    EXPECT_EQ(deviceWidth, layout.bufferWidth);
    EXPECT_EQ(deviceHeight, layout.bufferHeight);
    const bool fullScreen = CoversOutput(c.input.configuredWidth, c.input.configuredHeight, *c.input.output);
    if (fullScreen && (c.input.viewporter || c.trueScale == std::round(c.trueScale))) {
        EXPECT_GE(deviceWidth, c.input.output->deviceWidth);
        EXPECT_GE(deviceHeight, c.input.output->deviceHeight);
    }
}
