#include "runtime/TouchGesture.h"
#include "HeadlessSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using runtime::Event;
using runtime::TouchGesture;
using Kind = Event::Kind;
using namespace std::chrono_literals;

namespace {

// One touch event at a time since the first one, in milliseconds.
struct Step {
    Kind kind;
    std::int32_t touch;
    float x;
    float y;
    int at;
};

Step Down(std::int32_t touch, float x, float y, int at) { return { Kind::TouchDown, touch, x, y, at }; }
Step Move(std::int32_t touch, float x, float y, int at) { return { Kind::TouchMove, touch, x, y, at }; }
Step Up(std::int32_t touch, int at) { return { Kind::TouchUp, touch, 0, 0, at }; }
Step Cancel(int at) { return { Kind::TouchCancel, 0, 0, 0, at }; }
Step Timer(int at) { return { Kind::TimerDue, 0, 0, 0, at }; }

std::string Describe(const Event& event)
{
    const std::string where
        = std::to_string(static_cast<int>(event.x)) + "," + std::to_string(static_cast<int>(event.y));
    const std::string button = event.button == runtime::leftButton ? "left"
        : event.button == runtime::rightButton                     ? "right"
                                                                   : "?";
    return (event.kind == Kind::MouseDown        ? "down "
                   : event.kind == Kind::MouseUp ? "up "
                                                 : "? ")
        + button + " " + where;
}

struct TouchCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> mouse; // what the steps amount to, in order
};

void PrintTo(const TouchCase& c, std::ostream* out) { *out << c.name; }

constexpr int hold = static_cast<int>(TouchGesture::holdTime.count());
constexpr float slop = TouchGesture::slop;

class TouchRule : public testing::TestWithParam<TouchCase> { };

TEST_P(TouchRule, TurnsFingersIntoMousePresses)
{
    const TouchCase& c = GetParam();
    TouchGesture gesture;
    const auto start = TouchGesture::Clock::time_point {} + 1h;
    std::vector<std::string> mouse;
    for (const Step& step : c.steps) {
        const auto now = start + std::chrono::milliseconds(step.at);
        for (const Event& event : gesture.Take(Event::Touch(step.kind, step.touch, step.x, step.y), now))
            mouse.push_back(Describe(event));
    }
    EXPECT_EQ(mouse, c.mouse);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TouchRule,
    testing::Values(TouchCase { "Tap", { Down(1, 10, 20, 0), Up(1, 90) }, { "down left 10,20", "up left 10,20" } },
        TouchCase { "TapThatTrembles",
            { Down(1, 10, 20, 0), Move(1, 10 + slop, 20, 30), Move(1, 12, 21, 60), Up(1, 90) },
            { "down left 10,20", "up left 10,20" } },
        TouchCase {
            "TapJustUnderTheHold", { Down(1, 10, 20, 0), Up(1, hold - 1) }, { "down left 10,20", "up left 10,20" } },
        TouchCase {
            "HoldJustOverTheTime", { Down(1, 10, 20, 0), Timer(hold), Up(1, hold + 400) }, { "down right 10,20" } },
        TouchCase { "TimerEarlyIsNoHold", { Down(1, 10, 20, 0), Timer(hold - 1), Up(1, hold - 1) },
            { "down left 10,20", "up left 10,20" } },
        // Motion within the slop keeps coming, so the host never times out: the hold still comes.
        TouchCase { "HoldWhileTrembling",
            { Down(1, 10, 20, 0), Move(1, 11, 20, hold / 2), Move(1, 12, 20, hold + 5), Up(1, hold + 50) },
            { "down right 10,20" } },
        TouchCase { "HoldSeenOnlyAtTheUp", { Down(1, 10, 20, 0), Up(1, hold + 3) }, { "down right 10,20" } },
        TouchCase { "MoveJustOverTheSlop", { Down(1, 10, 20, 0), Move(1, 10 + slop + 0.5f, 20, 30), Up(1, 60) }, {} },
        TouchCase { "MoveDiagonallyOverTheSlop", { Down(1, 10, 20, 0), Move(1, 10 + 12, 20 + 12, 30), Up(1, 60) }, {} },
        TouchCase { "DragThenHold",
            { Down(1, 10, 20, 0), Move(1, 100, 20, 30), Move(1, 100, 20, 40), Timer(hold + 10), Up(1, 2000) }, {} },
        TouchCase {
            "MovedAwayAndBack", { Down(1, 10, 20, 0), Move(1, 60, 20, 30), Move(1, 10, 20, 60), Up(1, 90) }, {} },
        TouchCase { "TwoFingerTap", { Down(1, 10, 20, 0), Down(2, 50, 20, 10), Up(1, 60), Up(2, 70) }, {} },
        TouchCase { "TwoFingerHold",
            { Down(1, 10, 20, 0), Down(2, 50, 20, 10), Timer(hold + 10), Up(1, 2000), Up(2, 2000) }, {} },
        TouchCase { "SecondFingerAfterTheFirstLeft",
            { Down(1, 10, 20, 0), Down(2, 50, 20, 10), Up(1, 60), Up(2, 70), Down(3, 5, 5, 100), Up(3, 150) },
            { "down left 5,5", "up left 5,5" } },
        TouchCase { "OneFingerLeftStillDown", { Down(1, 10, 20, 0), Down(2, 50, 20, 10), Up(2, 60), Up(1, 90) }, {} },
        TouchCase { "CancelledByTheCompositor", { Down(1, 10, 20, 0), Cancel(30), Timer(hold + 10) }, {} },
        TouchCase { "TapAfterACancel", { Down(1, 10, 20, 0), Cancel(30), Down(4, 7, 8, 100), Up(4, 150) },
            { "down left 7,8", "up left 7,8" } },
        TouchCase { "UpOfAFingerNeverSeen", { Up(9, 10), Down(1, 10, 20, 20), Up(1, 60) },
            { "down left 10,20", "up left 10,20" } },
        TouchCase { "DownToldTwice", { Down(1, 10, 20, 0), Down(1, 10, 20, 10), Up(1, 60) },
            { "down left 10,20", "up left 10,20" } },
        TouchCase { "TwoTaps", { Down(1, 10, 20, 0), Up(1, 50), Down(2, 30, 40, 100), Up(2, 150) },
            { "down left 10,20", "up left 10,20", "down left 30,40", "up left 30,40" } }),
    [](const testing::TestParamInfo<TouchCase>& info) { return std::string(info.param.name); });

TEST(TouchRule, AsksToWakeOnlyWhileAFingerMayStillHold)
{
    TouchGesture gesture;
    const auto start = TouchGesture::Clock::time_point {} + 1h;
    EXPECT_FALSE(gesture.Deadline());
    (void)gesture.Take(Event::Touch(Kind::TouchDown, 1, 10, 10), start);
    EXPECT_EQ(gesture.Deadline(), start + TouchGesture::holdTime);
    (void)gesture.Take(Event::Touch(Kind::TouchMove, 1, 80, 10), start + 10ms);
    EXPECT_FALSE(gesture.Deadline());
}

// The rule on the whole program: a tap is a click, a hold ends it as a right press does.
// Only ever moved on: the tests count from wherever it is.
TouchGesture::Clock::time_point fakeNow = TouchGesture::Clock::time_point {} + 1h;
TouchGesture::Clock::time_point FakeClock() { return fakeNow; }

struct TouchSession : HeadlessSession {
    TouchSession()
        : HeadlessSession(64, 48, &FakeClock)
    {
    }
};

}

TEST(Touch, ATapAdvancesAndAHoldEndsTheProgram)
{
    TouchSession session;
    ASSERT_TRUE(session.started);
    EXPECT_TRUE(session.Send({ Event::Touch(Kind::TouchDown, 3, 5, 5) }));
    fakeNow += 100ms;
    EXPECT_TRUE(session.Send({ Event::Touch(Kind::TouchUp, 3, 0, 0) }));
    EXPECT_EQ(session.form.ScreenIndex, 2);
    EXPECT_TRUE(session.Solid(green));

    EXPECT_TRUE(session.Send({ Event::Touch(Kind::TouchDown, 4, 5, 5) }));
    // Nothing else happens: the runtime waits for the hold and no longer.
    const Event woken = session.application.WaitEvent();
    ASSERT_EQ(woken.kind, Kind::TimerDue);
    fakeNow += TouchGesture::holdTime;
    EXPECT_FALSE(session.Send({ woken }));
    EXPECT_TRUE(session.host.PointerVisible());
    EXPECT_TRUE(session.host.WindowDestroyed());
}

TEST(Touch, ADragDoesNothingAndTheMouseKeepsItsMeaning)
{
    TouchSession session;
    ASSERT_TRUE(session.Send({ Event::Touch(Kind::TouchDown, 1, 5, 5), Event::Touch(Kind::TouchMove, 1, 40, 5) }));
    // A click of the mouse while the finger is still down counts as ever.
    ASSERT_TRUE(session.Click());
    fakeNow += 2s;
    ASSERT_TRUE(session.Send({ Event::Of(Kind::TimerDue), Event::Touch(Kind::TouchUp, 1, 0, 0) }));
    EXPECT_EQ(session.form.ScreenIndex, 2);
    EXPECT_FALSE(session.host.PointerVisible());
}
