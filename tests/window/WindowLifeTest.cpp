// What happens to a window on a desktop while the program runs: another window takes the
// focus, covers it and goes away, the window is hidden and shown again (as when minimised
// and restored), the display changes resolution. Through all of it the screen stays the one
// the program is on, repainted in full, and input still works afterwards.

#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 640, 480 };
constexpr Rgb otherColour = 0x123456;

// The screens the program may be on when something happens to its window.
struct Shown {
    const char* name;
    int advances; // from the red start
    ScreenCheck check;
    friend void PrintTo(const Shown& shown, std::ostream* out) { *out << shown.name; }
};

const Shown shownScreens[] = {
    { "Red", 0, Solid(red) },
    { "Pattern", 5, SameAs(PatternImage(screenSize, screenSize)) },
};

class WindowLifeTest : public testing::TestWithParam<Shown> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.WaitForScreen(Solid(red)));
        const auto found = WaitForProgramWindow(run.client);
        ASSERT_TRUE(found) << "the program's window was not found";
        window = *found;
        Advance(run.client, GetParam().advances);
        ASSERT_TRUE(run.WaitForScreen(GetParam().check));
    }

    // The next screen after the one shown comes up; then Escape ends the program as usual.
    void ExpectInputStillWorks()
    {
        const bool onPattern = GetParam().advances == 5;
        run.client.TapKey(XK_space);
        EXPECT_TRUE(run.WaitForScreen(Solid(onPattern ? red : green))) << "Space no longer advances";
        run.client.TapKey(XK_Escape);
        EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(run.program.Stderr(), "");
    }

    ProgramOnScreen run { screenSize };
    Window window = 0;
};

INSTANTIATE_TEST_SUITE_P(Screens, WindowLifeTest, testing::ValuesIn(shownScreens),
    [](const testing::TestParamInfo<Shown>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(WindowLifeTest, RepaintsWhatAnotherWindowCoveredWhenItGoes)
{
    {
        OtherWindow cover(run.client, 100, 80, 300, 200, otherColour);
        ASSERT_TRUE(run.WaitForScreen([](const ScreenImage& image) {
            return image.At(250, 180) == otherColour ? testing::AssertionSuccess()
                                                     : testing::AssertionFailure() << "the other window is not shown";
        }));
        cover.Unmap();
        EXPECT_TRUE(run.WaitForScreen(GetParam().check)) << "the uncovered part was not repainted";
    }
    // A window destroyed over it, and one that covers all of it.
    {
        OtherWindow cover(run.client, -10, -10, screenSize.width + 20, screenSize.height + 20, otherColour);
        ASSERT_TRUE(run.WaitForScreen(Solid(otherColour)));
    }
    EXPECT_TRUE(run.WaitForScreen(GetParam().check)) << "the uncovered screen was not repainted";
    ExpectInputStillWorks();
}

TEST_P(WindowLifeTest, KeepsItsScreenWhileAnotherWindowHasTheFocus)
{
    {
        OtherWindow focusTaker(run.client);
        FocusWindow(run.client, focusTaker.Id());
        ASSERT_EQ(FocusedWindow(run.client), focusTaker.Id());
        run.client.TapKey(XK_space); // goes to the other window
        run.client.TapKey(XK_Escape);
        EXPECT_TRUE(run.KeepsScreen(GetParam().check)) << "the screen changed while the focus was elsewhere";
        const std::vector<TopLevelWindow> mapped = run.client.MappedTopLevelWindows();
        EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [&](const TopLevelWindow& w) { return w.id == window; }))
            << "the program hid its window when it lost the focus";
        FocusWindow(run.client, window);
    }
    ASSERT_EQ(FocusedWindow(run.client), window);
    EXPECT_TRUE(run.KeepsScreen(GetParam().check));
    ExpectInputStillWorks();
}

// Without a window manager nothing minimises a window; what a minimised window goes
// through on X is being unmapped and mapped again, which the test does itself.
TEST_P(WindowLifeTest, RepaintsWhenHiddenAndShownAgain)
{
    for (int round = 0; round < 3; ++round) {
        UnmapWindow(run.client, window);
        ASSERT_TRUE(run.WaitForScreen(Solid(bareRootColour))) << "the window did not go";
        ASSERT_TRUE(run.program.IsRunning());
        MapWindow(run.client, window);
        EXPECT_TRUE(run.WaitForScreen(GetParam().check)) << "the window came back without its screen, round " << round;
    }
    FocusWindow(run.client, window);
    ExpectInputStillWorks();
}
