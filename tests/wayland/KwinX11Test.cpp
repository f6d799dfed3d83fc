// Under KWin on its X11 back end the program starts full-screen, red first, and steps through
// the ring by Space and by click, every device pixel of the output exact at scale 1, at 1.5 (the
// scale KWin gives through wp_fractional_scale_v1) and at 2; Escape ends it with status 0 and it
// prints nothing. The output is an X window, so the pixels are the X server's: this reads KWin's
// pixels where its virtual back end cannot show them (KWin 6 with no GPU).

#include "harness/KwinX11Compositor.h"
#include "harness/RingOnXvfbCompositor.h"
#include "support/ScreenRing.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

struct KwinX11Case {
    const char* name;
    ScreenSize logical;
    const char* scale;
    ScreenSize device;
    friend void PrintTo(const KwinX11Case& c, std::ostream* out) { *out << c.name; }
};

const KwinX11Case kwinX11Cases[] = {
    { "Scale1", { 1280, 800 }, "1", { 1280, 800 } },
    { "Scale1_5", { 1280, 800 }, "1.5", { 1920, 1200 } },
    { "Scale2", { 1280, 800 }, "2", { 2560, 1600 } },
};

class KwinX11Test : public testing::TestWithParam<KwinX11Case> { };

INSTANTIATE_TEST_SUITE_P(Scales, KwinX11Test, testing::ValuesIn(kwinX11Cases),
    [](const testing::TestParamInfo<KwinX11Case>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(KwinX11Test, StepsThroughTheRingExactOnEveryDevicePixel)
{
    const KwinX11Case& c = GetParam();
    KwinX11Compositor kwin(c.logical, c.scale, c.device);
    ASSERT_NO_FATAL_FAILURE(ExpectRingThenEscape(kwin, c.device, model::ringLength));
}
