// Input that arrives faster than frames can be shown: the runtime hands over every event and
// presents once none is waiting, so a burst costs one frame and the frame is the newest state.

#include "HeadlessSession.h"
#include "support/ExpectedScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using runtime::Event;

struct BurstCase {
    const char* name;
    std::vector<Event> events; // queued at once, before the first is taken
    long advances;             // what they add up to
};

void PrintTo(const BurstCase& burst, std::ostream* out) { *out << burst.name; }

class BurstPresentTest : public testing::TestWithParam<BurstCase> { };

TEST_P(BurstPresentTest, PresentsOnceWithTheScreenTheInputAddsUpTo)
{
    HeadlessSession session(33, 21);
    ASSERT_TRUE(session.started);
    const int presentsBefore = session.host.PresentCount();
    for (const Event& event : GetParam().events)
        session.host.QueueEvent(event);
    while (session.host.EventWaiting())
        session.application.Handle(session.host.WaitEvent());

    EXPECT_EQ(session.host.PresentCount(), presentsBefore + 1);
    const runtime::Canvas& frame = session.host.Frame();
    const auto expected
        = model::ExpectedScreen::Of(model::ScreenAfter(GetParam().advances), { frame.width, frame.height });
    const auto difference = expected.Compare(frame);
    EXPECT_FALSE(difference) << *difference;
}

std::vector<Event> Spaces(int count) { return std::vector<Event>(static_cast<std::size_t>(count), Event::KeyDown(32)); }

INSTANTIATE_TEST_SUITE_P(Bursts, BurstPresentTest,
    testing::Values(BurstCase { "OneSpace", Spaces(1), 1 },
        // Passes over the pattern and ends on the red after it.
        BurstCase { "OnceRoundAndOneMore", Spaces(model::ringLength + 1), model::ringLength + 1 },
        // Ends on the pattern, which is drawn for the frame alone.
        BurstCase { "EndsOnThePattern", Spaces(model::ringLength + model::advancesToPattern),
            model::ringLength + model::advancesToPattern },
        BurstCase { "ClicksAndKeysMixed",
            { Event::MouseDown(runtime::leftButton), Event::MouseUp(runtime::leftButton), Event::KeyDown(32),
                Event::KeyDown(65), Event::MouseDown(runtime::middleButton) },
            2 }),
    [](const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

TEST(BurstPresent, AResizeInTheBurstIsShownAtTheNewSize)
{
    HeadlessSession session(40, 30);
    for (int i = 0; i < model::advancesToPattern; ++i)
        session.host.QueueEvent(Event::KeyDown(32));
    session.host.SetClientSize(25, 17);
    while (session.host.EventWaiting())
        session.application.Handle(session.host.WaitEvent());

    const runtime::Canvas& frame = session.host.Frame();
    ASSERT_EQ(frame.width, 25);
    // The pattern was drawn for the size it had then; it shows clipped until its next visit.
    const auto difference = model::ExpectedScreen::Pattern({ 40, 30 }).Compare(frame);
    EXPECT_FALSE(difference) << *difference;
}

TEST(BurstPresent, EscapeInTheBurstEndsItWithNothingAfterIt)
{
    HeadlessSession session;
    session.host.QueueEvent(Event::KeyDown(32));
    session.host.QueueEvent(Event::KeyDown(27));
    session.host.QueueEvent(Event::KeyDown(32));
    while (session.host.EventWaiting() && session.application.Handle(session.host.WaitEvent())) { }

    EXPECT_TRUE(session.application.Ended());
    EXPECT_TRUE(session.host.WindowDestroyed());
    EXPECT_TRUE(session.host.PointerVisible());
    EXPECT_EQ(session.form.ScreenIndex, 2);
}

// While the host cannot take a frame, what changes is owed, not drawn: once the host says it can
// again, one frame of the newest state goes; a host ready with nothing owed costs no frame.
TEST(BurstPresent, AFrameHeldBackGoesOnceTheHostCanTakeIt)
{
    HeadlessSession session;
    const int presentsBefore = session.host.PresentCount();
    session.host.HoldFrames(true);
    for (int i = 0; i < model::advancesToPattern; ++i)
        session.Space();
    EXPECT_EQ(session.host.PresentCount(), presentsBefore);

    session.host.HoldFrames(false);
    session.Send({ Event::Of(Event::Kind::FrameReady) });
    EXPECT_EQ(session.host.PresentCount(), presentsBefore + 1);
    const runtime::Canvas& frame = session.host.Frame();
    const auto difference = model::ExpectedScreen::Pattern({ frame.width, frame.height }).Compare(frame);
    EXPECT_FALSE(difference) << *difference;

    session.Send({ Event::Of(Event::Kind::FrameReady), Event::Of(Event::Kind::FrameReady) });
    EXPECT_EQ(session.host.PresentCount(), presentsBefore + 1);
}

}
