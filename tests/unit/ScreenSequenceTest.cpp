#include "HeadlessSession.h"
#include "support/ExpectedScreen.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every pixel of the frame compared with screen n (1 to 6) of the ring.
testing::AssertionResult ShowsScreen(const HeadlessSession& session, int screen)
{
    const runtime::Canvas& frame = session.host.Frame();
    const auto expected = model::ExpectedScreen::Of(model::ScreenAfter(screen - 1), { frame.width, frame.height });
    if (const auto difference = expected.Compare(frame))
        return testing::AssertionFailure() << "screen " << screen << ": " << *difference;
    return testing::AssertionSuccess();
}

}

TEST(ScreenRing, RunsThroughEveryScreenInOrderAndBackToTheFirst)
{
    HeadlessSession session;
    ASSERT_TRUE(ShowsScreen(session, 1));
    const int screens = static_cast<int>(model::ring.size());
    for (int advances = 1; advances <= screens + 1; ++advances) {
        session.Space();
        const int expected = advances % screens + 1;
        EXPECT_EQ(session.form.ScreenIndex, expected);
        EXPECT_TRUE(ShowsScreen(session, expected));
    }
}

TEST(ScreenRing, OnceRoundComesBackToTheSameScreenFromEveryStart)
{
    const int screens = static_cast<int>(model::ring.size());
    for (int start = 1; start <= screens; ++start) {
        HeadlessSession session;
        for (int i = 1; i < start; ++i)
            session.Space();
        ASSERT_EQ(session.form.ScreenIndex, start);
        for (int i = 0; i < screens; ++i)
            session.Click();
        EXPECT_EQ(session.form.ScreenIndex, start);
        EXPECT_TRUE(ShowsScreen(session, start)) << "screen " << start;
    }
}

TEST(ScreenRing, ClickAndSpaceHaveTheSameEffect)
{
    using runtime::Event;
    const struct {
        const char* name;
        std::function<bool(HeadlessSession&)> advance;
    } inputs[] = {
        { "Space", [](HeadlessSession& s) { return s.Space(); } },
        { "Shift+Space", [](HeadlessSession& s) { return s.Send({ Event::KeyDown(32, runtime::shiftMask) }); } },
        { "click", [](HeadlessSession& s) { return s.Click(); } },
        { "click with Ctrl",
            [](HeadlessSession& s) {
                return s.Send({ Event::MouseDown(runtime::leftButton, runtime::ctrlMask, 3, 4),
                    Event::MouseUp(runtime::leftButton, runtime::ctrlMask, 3, 4) });
            } },
    };
    HeadlessSession reference;
    for (int screen = 2; screen <= model::ringLength + 1; ++screen) {
        reference.Space();
        for (const auto& input : inputs) {
            HeadlessSession session;
            for (int i = 2; i <= screen; ++i)
                input.advance(session);
            EXPECT_EQ(session.form.ScreenIndex, reference.form.ScreenIndex) << input.name;
            EXPECT_EQ(session.form.ForeColor(), reference.form.ForeColor()) << input.name;
            const auto& a = session.host.Frame();
            const auto& b = reference.host.Frame();
            EXPECT_TRUE(std::equal(a.pixels, a.pixels + a.width * a.height, b.pixels)) << input.name;
        }
    }
}

TEST(ScreenRing, EveryClickOfADoubleClickAdvances)
{
    HeadlessSession session;
    session.Click();
    session.Click();
    EXPECT_EQ(session.form.ScreenIndex, 3);
}

TEST(ScreenRing, ThePatternIsWipedByTheNextRed)
{
    HeadlessSession session;
    for (int i = 0; i < 5; ++i)
        session.Space();
    ASSERT_EQ(session.form.ScreenIndex, 6);
    session.Space();
    EXPECT_TRUE(session.Solid(red));
}

TEST(ScreenRing, BlackScreenLeavesTheForegroundBlackUntilThePattern)
{
    HeadlessSession session;
    session.form.ForeColor(0x000000FF);
    session.Space(); // green
    session.Space(); // blue
    EXPECT_EQ(session.form.ForeColor(), 0x000000FFu) << "colour screens leave the foreground alone";
    session.Space(); // black
    EXPECT_EQ(session.form.ForeColor(), 0x00000000u);
    session.Space(); // white
    EXPECT_EQ(session.form.ForeColor(), 0x00000000u);
    session.Space(); // pattern
    EXPECT_EQ(session.form.ForeColor(), 0x00FFFFFFu);
    session.Space(); // red
    EXPECT_EQ(session.form.ForeColor(), 0x00FFFFFFu);
}
