#include "HeadlessSession.h"
#include "support/ScreenRing.h"

#include <gtest/gtest.h>

#include <vector>

using runtime::Event;
using runtime::HostCall;

namespace runtime {
void PrintTo(HostCall call, std::ostream* out) { *out << Name(call); }
}

TEST(Startup, BuildsTheDesignedWindowAndShowsRedWithThePointerHidden)
{
    HeadlessSession session(320, 200);
    ASSERT_TRUE(session.started);

    const runtime::DesignedProperties& built = session.host.BuiltWith();
    EXPECT_EQ(built.caption, "Form1");
    EXPECT_EQ(built.borderStyle, 0);
    EXPECT_EQ(built.windowState, 2);
    EXPECT_FALSE(built.showInTaskbar);
    EXPECT_EQ(built.icon.size(), 2u);

    EXPECT_EQ(session.form.ScreenIndex, 1);
    EXPECT_EQ(session.form.CursorCount(), -1);
    EXPECT_FALSE(session.host.PointerVisible());
    EXPECT_TRUE(session.Solid(red));
    EXPECT_TRUE(session.host.WindowShown());
    // The red frame is the first one presented: nothing grey reaches the screen.
    EXPECT_EQ(session.host.PresentCount(), 1);
}

// A value of the design that no host reads (a full-screen window is not moved anyway): this
// checks the design as written, not anything a user sees, so it carries the label design.
TEST(DesignedValues, Form1IsNotMoveable)
{
    HeadlessSession session(320, 200);
    EXPECT_FALSE(session.host.BuiltWith().moveable);
}

// Load runs between building the window and showing it: the pointer is hidden and the first
// frame is red before the window is seen, so neither the pointer nor a grey window flashes.
TEST(Startup, LoadRunsBeforeTheWindowIsFirstShown)
{
    HeadlessSession session(320, 200);
    const std::vector<HostCall> expected { HostCall::BuildWindow, HostCall::HidePointer, HostCall::ShowWindow,
        HostCall::Present };
    EXPECT_EQ(session.host.Calls(), expected);
}

TEST(Startup, MeasuresInTwipsUntilSwitchedToPixels)
{
    HeadlessSession session(320, 200);
    EXPECT_FLOAT_EQ(session.form.ScaleWidth(), 320 * 15.0f);
    EXPECT_FLOAT_EQ(session.form.ScaleHeight(), 200 * 15.0f);
    session.form.ScaleMode(3);
    EXPECT_FLOAT_EQ(session.form.ScaleWidth(), 320.0f);
    EXPECT_FLOAT_EQ(session.form.ScaleHeight(), 200.0f);
}

struct ExitInput {
    const char* name;
    std::vector<Event> events;
    bool byTheProgram = true; // false: the runtime's own close, which leaves the colours alone
};

class ExitInputs : public testing::TestWithParam<ExitInput> { };

TEST_P(ExitInputs, GiveThePointerBackAndEndWithNothingAfter)
{
    for (int advances = 0; advances < model::ringLength; ++advances) {
        HeadlessSession session;
        for (int i = 0; i < advances; ++i)
            session.Space();
        const int presentsBefore = session.host.PresentCount();
        const auto callsBefore = static_cast<std::ptrdiff_t>(session.host.Calls().size());

        for (const Event& event : GetParam().events)
            session.application.Handle(event);

        // The pointer comes back while the window is still there: a host whose pointer
        // belongs to the window could not show it again once the window is gone.
        const std::vector<HostCall> exitCalls(session.host.Calls().begin() + callsBefore, session.host.Calls().end());
        const std::vector<HostCall> expected { HostCall::ShowPointer, HostCall::SetDefaultPointer,
            HostCall::DestroyWindow };
        EXPECT_EQ(exitCalls, expected) << "from screen " << advances + 1;

        EXPECT_TRUE(session.application.Ended()) << "from screen " << advances + 1;
        EXPECT_TRUE(session.host.PointerVisible());
        EXPECT_EQ(session.form.CursorCount(), 0);
        EXPECT_EQ(session.host.DefaultPointerSets(), 1);
        EXPECT_TRUE(session.host.WindowDestroyed());
        // Nothing ran after End: the Space test in the key handler did not advance.
        EXPECT_EQ(session.form.ScreenIndex, advances + 1);
        if (GetParam().byTheProgram) {
            EXPECT_EQ(session.form.BackColor(), 0x00C0C0C0u);
            EXPECT_EQ(session.form.ForeColor(), 0x80000012u);
        }
        EXPECT_EQ(session.host.PresentCount(), presentsBefore) << "no frame after the window is gone";

        EXPECT_FALSE(session.Space()) << "events after the end are not handled";
        EXPECT_EQ(session.form.ScreenIndex, advances + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitInputs,
    testing::Values(ExitInput { "Escape", { Event::KeyDown(27) } },
        ExitInput { "ShiftEscape", { Event::KeyDown(27, runtime::shiftMask) } },
        ExitInput { "CtrlAltEscape", { Event::KeyDown(27, runtime::ctrlMask | runtime::altMask) } },
        ExitInput { "RightPress", { Event::MouseDown(runtime::rightButton) } },
        ExitInput { "RightPressWithShift", { Event::MouseDown(runtime::rightButton, runtime::shiftMask, 5, 5) } },
        ExitInput { "RightPressDuringLeftPress",
            { Event::MouseDown(runtime::leftButton), Event::MouseDown(runtime::rightButton) } },
        ExitInput { "WindowClosed", { Event::Of(Event::Kind::CloseRequested) }, false }),
    [](const auto& info) { return info.param.name; });

struct QuietInput {
    const char* name;
    std::vector<Event> events;
};

class QuietInputs : public testing::TestWithParam<QuietInput> { };

TEST_P(QuietInputs, ChangeNothing)
{
    HeadlessSession session;
    const int presentsBefore = session.host.PresentCount();

    for (const Event& event : GetParam().events)
        EXPECT_TRUE(session.application.Handle(event));

    EXPECT_FALSE(session.application.Ended());
    EXPECT_EQ(session.form.ScreenIndex, 1);
    EXPECT_TRUE(session.Solid(red));
    EXPECT_FALSE(session.host.PointerVisible());
    EXPECT_EQ(session.form.CursorCount(), -1);
    EXPECT_EQ(session.host.PresentCount(), presentsBefore) << "an unchanged screen is not presented again";
}

INSTANTIATE_TEST_SUITE_P(Input, QuietInputs,
    testing::Values(QuietInput { "LetterA", { Event::KeyDown('A') } }, QuietInput { "Return", { Event::KeyDown(13) } },
        QuietInput { "ShiftKeyAlone", { Event::KeyDown(16, runtime::shiftMask) } },
        QuietInput { "F1", { Event::KeyDown(112) } }, QuietInput { "LeftArrow", { Event::KeyDown(37) } },
        QuietInput { "LeftPressWithoutRelease", { Event::MouseDown(runtime::leftButton) } },
        QuietInput {
            "MiddleClick", { Event::MouseDown(runtime::middleButton), Event::MouseUp(runtime::middleButton) } },
        QuietInput { "RightRelease", { Event::MouseUp(runtime::rightButton) } },
        QuietInput { "LeftReleaseWithoutPress", { Event::MouseUp(runtime::leftButton) } }),
    [](const auto& info) { return info.param.name; });

TEST(Exposure, PresentsTheLastFrameAgainUnchanged)
{
    HeadlessSession session;
    session.Space();
    const int presentsBefore = session.host.PresentCount();
    session.Send({ Event::Of(Event::Kind::Exposed) });
    EXPECT_EQ(session.host.PresentCount(), presentsBefore + 1);
    EXPECT_TRUE(session.Solid(green));
}

TEST(Frames, OneIsPresentedPerHandledEventNotPerDrawingCall)
{
    HeadlessSession session;
    for (int screen = 2; screen <= model::ringLength; ++screen) {
        const int presentsBefore = session.host.PresentCount();
        session.Space();
        EXPECT_EQ(session.host.PresentCount(), presentsBefore + 1) << "advancing to screen " << screen;
    }
}
