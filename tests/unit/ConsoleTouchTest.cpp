// The console's evdev touch screens as finger contacts in the screen's device pixels: a
// multi-touch screen by its slots and tracking ids, a single-touch one by BTN_TOUCH, each axis's
// range scaled onto the screen, and every contact cancelled when events were dropped.

#include "runtime/kms/TouchScreenDecoder.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

namespace {

using runtime::TouchContact;
using runtime::TouchScreenAxes;
using runtime::TouchScreenDecoder;

struct Input {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

constexpr Input Sync { EV_SYN, SYN_REPORT, 0 };
constexpr Input Dropped { EV_SYN, SYN_DROPPED, 0 };
constexpr Input Slot(std::int32_t slot) { return { EV_ABS, ABS_MT_SLOT, slot }; }
constexpr Input Tracking(std::int32_t id) { return { EV_ABS, ABS_MT_TRACKING_ID, id }; }
constexpr Input MtX(std::int32_t x) { return { EV_ABS, ABS_MT_POSITION_X, x }; }
constexpr Input MtY(std::int32_t y) { return { EV_ABS, ABS_MT_POSITION_Y, y }; }
constexpr Input Touch(bool down) { return { EV_KEY, BTN_TOUCH, down ? 1 : 0 }; }
constexpr Input X(std::int32_t x) { return { EV_ABS, ABS_X, x }; }
constexpr Input Y(std::int32_t y) { return { EV_ABS, ABS_Y, y }; }

// A 1001x501 screen; the multi-touch axes span 0..10000 and 0..5000 (ten units a pixel), the
// single-touch ones 100..2100 and 50..1050 (two units a pixel).
TouchScreenAxes MultiTouch()
{
    return { .x = { 0, 10000 }, .y = { 0, 5000 }, .multiTouch = true, .slots = 4, .lastX = {}, .lastY = {} };
}
TouchScreenAxes SingleTouch()
{
    return { .x = { 100, 2100 }, .y = { 50, 1050 }, .multiTouch = false, .slots = 1, .lastX = {}, .lastY = {} };
}

// "down 0 at 100,50", "move 1 at 2,3", "up 0 at 100,50", "cancel".
std::vector<std::string> Contacts(const TouchScreenAxes& axes, const std::vector<Input>& inputs)
{
    TouchScreenDecoder decoder(axes, 0);
    decoder.SetScreenSize(1001, 501);
    std::vector<TouchContact> contacts;
    for (const Input& input : inputs)
        decoder.Feed(input.type, input.code, input.value, contacts);
    std::vector<std::string> said;
    for (const TouchContact& contact : contacts) {
        const char* phase = contact.phase == TouchContact::Phase::Down ? "down "
            : contact.phase == TouchContact::Phase::Move               ? "move "
            : contact.phase == TouchContact::Phase::Up                 ? "up "
                                                                       : "cancel";
        if (contact.phase == TouchContact::Phase::Cancel)
            said.emplace_back(phase);
        else
            said.push_back(phase + std::to_string(contact.id) + " at " + std::to_string(static_cast<int>(contact.x))
                + "," + std::to_string(static_cast<int>(contact.y)));
    }
    return said;
}

struct Case {
    const char* name;
    TouchScreenAxes axes;
    std::vector<Input> inputs;
    std::vector<std::string> contacts;
};

TEST(ConsoleTouch, FramesBecomeContactsInDevicePixels)
{
    const Case cases[] = {
        { "a multi-touch tap, the single-touch emulation beside it ignored", MultiTouch(),
            { Slot(0), Tracking(7), MtX(5000), MtY(2500), Touch(true), X(5000), Y(2500), Sync, Tracking(-1),
                Touch(false), Sync },
            { "down 0 at 500,250", "up 0 at 500,250" } },
        { "the corners of the axes are the corner pixels", MultiTouch(),
            { Tracking(1), MtX(0), MtY(0), Sync, MtX(10000), MtY(5000), Sync, Tracking(-1), Sync },
            { "down 0 at 0,0", "move 0 at 1000,500", "up 0 at 1000,500" } },
        { "outside the axes' range: on the screen's edge", MultiTouch(), { Tracking(1), MtX(-50), MtY(9000), Sync },
            { "down 0 at 0,500" } },
        { "a move of one axis alone", MultiTouch(),
            { Tracking(1), MtX(1000), MtY(1000), Sync, MtY(2000), Sync, Sync, Tracking(-1), Sync },
            { "down 0 at 100,100", "move 0 at 100,200", "up 0 at 100,200" } },
        { "a second finger in its own slot, lifted first", MultiTouch(),
            { Tracking(1), MtX(1000), MtY(1000), Sync, Slot(1), Tracking(2), MtX(3000), MtY(1000), Sync, Tracking(-1),
                Sync, Slot(0), Tracking(-1), Sync },
            { "down 0 at 100,100", "down 1 at 300,100", "up 1 at 300,100", "up 0 at 100,100" } },
        { "two fingers in one frame", MultiTouch(),
            { Slot(0), Tracking(1), MtX(1000), MtY(1000), Slot(1), Tracking(2), MtX(2000), MtY(2000), Sync },
            { "down 0 at 100,100", "down 1 at 200,200" } },
        { "a new finger where the last one lifted: the device repeats no position", MultiTouch(),
            { Tracking(1), MtX(4000), MtY(4000), Sync, Tracking(-1), Sync, Tracking(2), Sync },
            { "down 0 at 400,400", "up 0 at 400,400", "down 0 at 400,400" } },
        { "a new tracking id without a lift: the old finger ends where it was", MultiTouch(),
            { Tracking(1), MtX(1000), MtY(1000), Sync, Tracking(2), MtX(9000), Sync },
            { "down 0 at 100,100", "up 0 at 100,100", "down 0 at 900,100" } },
        { "a position of the slot given before its tracking id", MultiTouch(),
            { MtX(6000), MtY(3000), Tracking(3), Sync }, { "down 0 at 600,300" } },
        { "moves and a lift of a slot out of range are ignored", MultiTouch(),
            { Slot(9), Tracking(1), MtX(100), Sync, Slot(0), Tracking(1), MtX(1000), MtY(0), Sync },
            { "down 0 at 100,0" } },
        { "events dropped: the finger down is cancelled and not followed until lifted", MultiTouch(),
            { Tracking(1), MtX(1000), MtY(1000), Sync, MtX(2000), Dropped, MtX(3000), Sync, MtX(4000), Sync,
                Tracking(-1), Sync, Tracking(2), MtX(5000), Sync },
            { "down 0 at 100,100", "cancel", "down 0 at 500,100" } },
        { "events dropped with nothing down cancel nothing", MultiTouch(), { Dropped, Sync }, {} },
        { "a single-touch tap, scaled from its axes' minimum", SingleTouch(),
            { Touch(true), X(100), Y(50), Sync, X(2100), Y(1050), Sync, Touch(false), Sync },
            { "down 0 at 0,0", "move 0 at 1000,500", "up 0 at 1000,500" } },
        { "a single-touch position with no touch moves nothing", SingleTouch(),
            { X(600), Y(550), Sync, Touch(true), Sync }, { "down 0 at 250,250" } },
        { "single touch, events dropped", SingleTouch(),
            { Touch(true), X(600), Y(550), Sync, Dropped, Touch(false), Sync, Touch(true), Sync },
            { "down 0 at 250,250", "cancel", "down 0 at 250,250" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Contacts(c.axes, c.inputs), c.contacts) << c.name;
}

TEST(ConsoleTouch, KnowsWhereFingersRestedWhenOpened)
{
    TouchScreenAxes axes = MultiTouch();
    axes.lastX = { 1000, 2000 };
    axes.lastY = { 500, 1500 };
    EXPECT_EQ(Contacts(axes, { Slot(1), Tracking(5), Sync }), std::vector<std::string> { "down 1 at 200,150" });
}

TEST(ConsoleTouch, ClosingTheDeviceCancelsFingersDown)
{
    TouchScreenDecoder decoder(MultiTouch(), 64);
    decoder.SetScreenSize(100, 100);
    std::vector<TouchContact> contacts;
    decoder.CancelAll(contacts);
    EXPECT_TRUE(contacts.empty());
    for (const Input input : { Slot(2), Tracking(1), Sync })
        decoder.Feed(input.type, input.code, input.value, contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].id, 66) << "the device's first id and the slot";
    decoder.CancelAll(contacts);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[1].phase, TouchContact::Phase::Cancel);
}

}
