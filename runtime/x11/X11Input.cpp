#include "runtime/x11/X11Input.h"

#include "runtime/Event.h"

#include <xcb/xinput.h>
#include <xcb/xproto.h>

namespace runtime {

std::int16_t ButtonOfX(std::uint8_t button)
{
    switch (button) {
    case 1:
        return leftButton;
    case 2:
        return middleButton;
    case 3:
        return rightButton;
    default:
        return 0;
    }
}

std::int16_t ShiftOfX(std::uint16_t state)
{
    std::int16_t shift = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        shift |= shiftMask;
    if (state & XCB_MOD_MASK_CONTROL)
        shift |= ctrlMask;
    if (state & XCB_MOD_MASK_1) // Alt on every common keymap
        shift |= altMask;
    return shift;
}

void SelectTouchEvents(xcb_connection_t* connection, xcb_window_t window)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE
        | XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
    xcb_input_xi_select_events(connection, window, 1, &mask.head);
}

std::optional<Event> TouchOfX(const xcb_ge_generic_event_t& event)
{
    Event::Kind kind {};
    switch (event.event_type) {
    case XCB_INPUT_TOUCH_BEGIN:
        kind = Event::Kind::TouchDown;
        break;
    case XCB_INPUT_TOUCH_UPDATE:
        kind = Event::Kind::TouchMove;
        break;
    case XCB_INPUT_TOUCH_END:
        kind = Event::Kind::TouchUp;
        break;
    default:
        return std::nullopt;
    }
    const auto& touch = reinterpret_cast<const xcb_input_touch_begin_event_t&>(event);
    // 16.16 fixed point: a finger lies between pixels.
    const auto x = static_cast<float>(touch.event_x) / 65536.0F;
    const auto y = static_cast<float>(touch.event_y) / 65536.0F;
    return Event::Touch(kind, static_cast<std::int32_t>(touch.detail), x, y);
}

std::uint16_t TouchDeviceOfX(const xcb_ge_generic_event_t& event)
{
    return reinterpret_cast<const xcb_input_touch_begin_event_t&>(event).sourceid;
}

bool DescribesTouchScreen(const xcb_input_xi_query_device_reply_t* reply)
{
    if (!reply)
        return false;
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem > 0;
         xcb_input_xi_device_info_next(&info))
        for (auto each = xcb_input_xi_device_info_classes_iterator(info.data); each.rem > 0;
             xcb_input_device_class_next(&each))
            if (each.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH
                && reinterpret_cast<const xcb_input_touch_class_t*>(each.data)->mode == XCB_INPUT_TOUCH_MODE_DIRECT)
                return true;
    return false;
}

bool X11TouchScreens::Is(std::uint16_t device)
{
    if (const auto known = known_.find(device); known != known_.end())
        return known->second;
    const auto asked = xcb_input_xi_query_device(connection_, device);
    const auto reply = inbox_.Await<xcb_input_xi_query_device_reply_t>(asked.sequence);
    return known_[device] = DescribesTouchScreen(reply.get());
}

}
