// An X server with two screens (two roots, each its own framebuffer): the program opens on the
// screen DISPLAY names (":N.1"), whichever holds the pointer, judges that screen's colour depth
// and not another's, steps through every screen exactly there, and leaves the other screen as
// it was.

#include "harness/ExpectedScreens.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize firstSize { 320, 240 };
constexpr ScreenSize secondSize { 400, 300 };

struct ScreenCase {
    const char* name;
    int named;      // the screen in DISPLAY
    int pointerOn;  // the screen that holds the pointer at start
    int firstDepth; // of screen 0; screen 1 is at 24 bits
    friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }
};

const ScreenCase screenCases[] = {
    { "SecondNamed_PointerOnIt", 1, 1, 24 },
    { "SecondNamed_PointerOnTheFirst", 1, 0, 24 },
    { "FirstNamed_PointerOnTheSecond", 0, 1, 24 },
    // Only the named screen's depth counts: 16 bits elsewhere does not stop it.
    { "SecondNamed_FirstAt16Bits", 1, 1, 16 },
};

class SecondScreenTest : public testing::TestWithParam<ScreenCase> { };

INSTANTIATE_TEST_SUITE_P(Screens, SecondScreenTest, testing::ValuesIn(screenCases),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(SecondScreenTest, TheWindowIsOnTheScreenDisplayNames)
{
    const ScreenCase& c = GetParam();
    XvfbServer server(firstSize,
        XvfbOptions {
            .depth = c.firstDepth, .arguments = { "-screen", "1", Describe(secondSize) + "x24" }, .wrapper = {} });
    const std::string screenName[2] = { server.DisplayName() + ".0", server.DisplayName() + ".1" };
    XClient first(screenName[0]);
    XClient second(screenName[1]);
    XClient* on[2] = { &first, &second };
    const ScreenSize size[2] = { firstSize, secondSize };
    ASSERT_EQ(second.Size(), secondSize);

    on[c.pointerOn]->MovePointer(size[c.pointerOn].width / 2, size[c.pointerOn].height / 2);
    ProgramUnderTest program(screenName[c.named]);
    XClient& shown = *on[c.named];
    XClient& other = *on[1 - c.named];
    const ScreenImage otherAsItWas = other.CaptureScreen();

    for (long advances = 0; advances <= model::ringLength; ++advances) {
        if (advances > 0)
            shown.TapKey(XK_space);
        ASSERT_TRUE(WaitForScreenOf(program, shown, ScreenAfter(advances, size[c.named])))
            << "after " << advances << " advances";
        ASSERT_TRUE(MatchesImage(other.CaptureScreen(), otherAsItWas)) << "the other screen changed";
    }
    shown.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_TRUE(shown.WaitForScreen(Solid(bareRootColour)));
}
