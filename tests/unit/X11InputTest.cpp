#include "runtime/x11/X11Input.h"

#include "runtime/Event.h"

#include <xcb/xinput.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(X11Input, ButtonsAndModifiersAsTheProgramKnowsThem)
{
    EXPECT_EQ(runtime::ButtonOfX(1), runtime::leftButton);
    EXPECT_EQ(runtime::ButtonOfX(2), runtime::middleButton);
    EXPECT_EQ(runtime::ButtonOfX(3), runtime::rightButton);
    for (const std::uint8_t wheelOrSide : { 4, 5, 6, 7, 8, 9 })
        EXPECT_EQ(runtime::ButtonOfX(wheelOrSide), 0) << "button " << int { wheelOrSide };

    // Shift, Lock, Control, Mod1 (Alt), Mod2 (Num Lock), Mod4 (Super), then the first button.
    EXPECT_EQ(runtime::ShiftOfX(0x0001), runtime::shiftMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0002), 0) << "Caps Lock";
    EXPECT_EQ(runtime::ShiftOfX(0x0004), runtime::ctrlMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0008), runtime::altMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0010 | 0x0040 | 0x0100), 0) << "Num Lock, Super and a held button";
    EXPECT_EQ(runtime::ShiftOfX(0x000D), runtime::shiftMask | runtime::ctrlMask | runtime::altMask);
}

// XInput 2.2's touch events as the server sends them (16.16 fixed-point window coordinates),
// and the runtime's events they become.
TEST(X11Input, TouchEventsOfXInput)
{
    struct Case {
        std::uint16_t type;
        std::uint32_t touch;
        std::int32_t x, y; // 16.16
        std::optional<runtime::Event::Kind> kind;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        { XCB_INPUT_TOUCH_BEGIN, 7, 100 << 16, 200 << 16, runtime::Event::Kind::TouchDown, 100, 200 },
        { XCB_INPUT_TOUCH_UPDATE, 7, (100 << 16) + 0x8000, 3 << 15, runtime::Event::Kind::TouchMove, 100.5F, 1.5F },
        { XCB_INPUT_TOUCH_END, 7, 0, 0, runtime::Event::Kind::TouchUp, 0, 0 },
        // On the window but left of it and above: a finger that slid off the window's edge.
        { XCB_INPUT_TOUCH_UPDATE, 0xFFFFFFF0, -(5 << 16), -(1 << 15), runtime::Event::Kind::TouchMove, -5, -0.5F },
        { XCB_INPUT_MOTION, 1, 0, 0, std::nullopt, 0, 0 },
        { XCB_INPUT_BUTTON_PRESS, 1, 0, 0, std::nullopt, 0, 0 },
        { XCB_INPUT_TOUCH_OWNERSHIP, 7, 0, 0, std::nullopt, 0, 0 },
    };
    for (const Case& each : cases) {
        xcb_input_touch_begin_event_t sent {};
        sent.response_type = XCB_GE_GENERIC;
        sent.extension = 131;
        sent.event_type = each.type;
        sent.detail = each.touch;
        sent.event_x = each.x;
        sent.event_y = each.y;
        sent.root_x = each.x + (50 << 16); // the window is not at the root's origin
        const auto event = runtime::TouchOfX(reinterpret_cast<const xcb_ge_generic_event_t&>(sent));
        SCOPED_TRACE("event type " + std::to_string(each.type));
        ASSERT_EQ(event.has_value(), each.kind.has_value());
        if (!event)
            continue;
        EXPECT_EQ(event->kind, *each.kind);
        EXPECT_EQ(event->touch, static_cast<std::int32_t>(each.touch));
        EXPECT_FLOAT_EQ(event->x, each.expectedX);
        EXPECT_FLOAT_EQ(event->y, each.expectedY);
    }
}

} // namespace

namespace {

// XIQueryDevice's reply for one device named "finger", with a touch class of `mode` (0: none).
std::vector<std::uint32_t> QueryDeviceReply(std::uint8_t mode)
{
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = 1; // a reply
    bytes[8] = 1; // num_infos
    const std::uint8_t info[12] = { 11, 0, 5, 0, 2, 0, static_cast<std::uint8_t>(mode ? 1 : 0), 0, 6, 0, 1, 0 };
    bytes.insert(bytes.end(), info, info + sizeof info); // id 11, a slave pointer, its classes, name length 6
    const char name[8] = { 'f', 'i', 'n', 'g', 'e', 'r', 0, 0 };
    bytes.insert(bytes.end(), name, name + sizeof name);
    if (mode) {
        const std::uint8_t touch[8] = { XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH, 0, 2, 0, 11, 0, mode, 10 };
        bytes.insert(bytes.end(), touch, touch + sizeof touch);
    }
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    reinterpret_cast<xcb_input_xi_query_device_reply_t*>(words.data())->length
        = static_cast<std::uint32_t>(words.size() - 8);
    return words;
}

} // namespace

// A touch screen's fingers are touches; a touchpad's (dependent touch) are its pointer's.
TEST(X11Input, OnlyDirectTouchDevicesAreTouchScreens)
{
    const auto reply = [](const std::vector<std::uint32_t>& words) {
        return reinterpret_cast<const xcb_input_xi_query_device_reply_t*>(words.data());
    };
    EXPECT_TRUE(runtime::DescribesTouchScreen(reply(QueryDeviceReply(XCB_INPUT_TOUCH_MODE_DIRECT))));
    EXPECT_FALSE(runtime::DescribesTouchScreen(reply(QueryDeviceReply(XCB_INPUT_TOUCH_MODE_DEPENDENT))));
    EXPECT_FALSE(runtime::DescribesTouchScreen(reply(QueryDeviceReply(0)))) << "no touch class";
    EXPECT_FALSE(runtime::DescribesTouchScreen(nullptr)) << "no such device any more";
}
