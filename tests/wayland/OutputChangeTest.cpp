// The output's scale and mode change while the program runs, as a display settings tool changes
// them: the window follows. A solid screen covers every device pixel of the new size without
// any input; the pattern stays as it was drawn until its next visit, which draws it for the new
// size. All in one compositor, one change after another.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr ScreenSize large { 2560, 1600 };
constexpr ScreenSize small { 1920, 1080 };

// check, on an output of exactly that device size.
ScreenCheck Sized(ScreenSize size, ScreenCheck check)
{
    return [size, check = std::move(check)](const ScreenImage& image) {
        if (image.Size() != size)
            return testing::AssertionFailure()
                << "the output is " << Describe(image.Size()) << ", not " << Describe(size);
        return check(image);
    };
}

struct Step {
    const char* what;
    std::string command; // sway's, or none
    int spaces;          // then this many advances
    ScreenCheck shows;
};

} // namespace

TEST(OutputChangeTest, FollowsScaleAndModeChangesWhileItRuns)
{
    SessionSetup setup;
    setup.outputs = { { large, "2" } };
    ProgramOnSway run(setup);
    const std::string output = OutputName(0);

    const Step steps[] = {
        { "at start", "", 0, Sized(large, Solid(red)) },
        { "scale 2 to 1 on a solid screen", "output " + output + " scale 1", 0, Sized(large, Solid(red)) },
        { "the next screen", "", 1, Sized(large, Solid(green)) },
        { "the pattern", "", 4, SameAs(PatternImage(large, large)) },
        { "a smaller mode on the pattern: kept as drawn", "output " + output + " mode " + Describe(small), 0,
            SameAs(PatternImage(large, small)) },
        { "the next screen after it", "", 1, Sized(small, Solid(red)) },
        { "the pattern's next visit: drawn for the new size", "", 5, SameAs(PatternImage(small, small)) },
        { "scale 1 to 2 on the pattern: the same device pixels", "output " + output + " scale 2", 0,
            SameAs(PatternImage(small, small)) },
        { "the next screen after it", "", 1, Sized(small, Solid(red)) },
        { "a larger mode on a solid screen", "output " + output + " mode " + Describe(large), 0,
            Sized(large, Solid(red)) },
        { "the pattern at the larger mode and scale 2", "", 5, SameAs(PatternImage(large, large)) },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.command.empty()) {
            ASSERT_TRUE(run.sway.Command(step.command));
        }
        for (int i = 0; i < step.spaces; ++i)
            ASSERT_TRUE(run.keyboard.Tap("space"));
        ASSERT_TRUE(run.WaitForScreen(0, step.shows));
    }

    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
