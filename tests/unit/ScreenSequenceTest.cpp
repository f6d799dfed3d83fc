#include "HeadlessSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What screen n (1 to 6) looks like at its top left pixel, which the pattern's frame paints white.
runtime::Rgb CornerOf(int screen)
{
    constexpr runtime::Rgb corners[] = { red, green, blue, black, white, white };
    return corners[screen - 1];
}

bool ShowsScreen(const HeadlessSession& session, int screen)
{
    if (screen == 6)
        return session.host.PixelAt(0, 0) == white && session.host.PixelAt(1, 1) == black;
    return session.Solid(CornerOf(screen));
}

}

TEST(ScreenRing, RunsRedGreenBlueBlackWhitePatternAndBackToRed)
{
    HeadlessSession session;
    ASSERT_TRUE(ShowsScreen(session, 1));
    for (int expected : { 2, 3, 4, 5, 6, 1, 2 }) {
        session.Space();
        EXPECT_EQ(session.form.ScreenIndex, expected);
        EXPECT_TRUE(ShowsScreen(session, expected)) << "screen " << expected;
    }
}

TEST(ScreenRing, SixAdvancesComeBackToTheSameScreenFromEveryStart)
{
    for (int start = 1; start <= 6; ++start) {
        HeadlessSession session;
        for (int i = 1; i < start; ++i)
            session.Space();
        ASSERT_EQ(session.form.ScreenIndex, start);
        for (int i = 0; i < 6; ++i)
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
    for (int screen = 2; screen <= 7; ++screen) {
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
