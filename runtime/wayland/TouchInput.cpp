#include "runtime/wayland/TouchInput.h"

#include "runtime/wayland/Seat.h"

#include <wayland-client.h>

#include <algorithm>

namespace runtime::wayland {

const struct wl_touch_listener TouchInput::listener = {
    .down = OnDown,
    .up = OnUp,
    .motion = OnMotion,
    .frame = OnFrame,
    .cancel = OnCancel,
    .shape = OnShape,
    .orientation = OnOrientation,
};

TouchInput::TouchInput(wl_seat* seat, std::uint32_t seatVersion, InputSink& sink)
    : touch_(wl_seat_get_touch(seat))
    , version_(seatVersion)
    , sink_(sink)
{
    wl_touch_add_listener(touch_, &listener, this);
}

TouchInput::~TouchInput()
{
    // Fingers still down when the touch screen goes are taken from the runtime as a cancel would.
    if (!onWindow_.empty())
        sink_.Deliver(Event::Of(Event::Kind::TouchCancel));
    if (version_ >= WL_TOUCH_RELEASE_SINCE_VERSION)
        wl_touch_release(touch_);
    else
        wl_touch_destroy(touch_);
}

bool TouchInput::OnWindow(std::int32_t id) const
{
    return std::find(onWindow_.begin(), onWindow_.end(), id) != onWindow_.end();
}

void TouchInput::OnDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* surface, std::int32_t id,
    std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<TouchInput*>(data);
    if (!surface || !self.sink_.IsWindow(surface) || self.OnWindow(id))
        return;
    self.onWindow_.push_back(id);
    const PointF at = self.sink_.DevicePosition(wl_fixed_to_double(x), wl_fixed_to_double(y));
    self.sink_.Deliver(Event::Touch(Event::Kind::TouchDown, id, at.x, at.y));
}

void TouchInput::OnMotion(void* data, wl_touch*, std::uint32_t, std::int32_t id, std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<TouchInput*>(data);
    if (!self.OnWindow(id))
        return;
    const PointF at = self.sink_.DevicePosition(wl_fixed_to_double(x), wl_fixed_to_double(y));
    self.sink_.Deliver(Event::Touch(Event::Kind::TouchMove, id, at.x, at.y));
}

void TouchInput::OnUp(void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id)
{
    auto& self = *static_cast<TouchInput*>(data);
    if (!self.OnWindow(id))
        return;
    std::erase(self.onWindow_, id);
    self.sink_.Deliver(Event::Touch(Event::Kind::TouchUp, id, 0, 0));
}

void TouchInput::OnCancel(void* data, wl_touch*)
{
    auto& self = *static_cast<TouchInput*>(data);
    if (self.onWindow_.empty())
        return;
    self.onWindow_.clear();
    self.sink_.Deliver(Event::Of(Event::Kind::TouchCancel));
}

}
