#include "runtime/kms/TouchScreenDecoder.h"

#include <algorithm>
#include <linux/input.h>
#include <utility>

namespace runtime {

namespace {

float Scaled(std::int32_t value, const AxisRange& range, int size)
{
    if (range.maximum <= range.minimum || size <= 0)
        return 0;
    const double fraction
        = (static_cast<double>(value) - range.minimum) / (static_cast<double>(range.maximum) - range.minimum);
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0) * (size - 1));
}

}

TouchScreenDecoder::TouchScreenDecoder(TouchScreenAxes axes, std::int32_t idBase)
    : axes_(std::move(axes))
    , idBase_(idBase)
{
    axes_.slots = std::clamp(axes_.multiTouch ? axes_.slots : 1, 1, maximumSlots);
    slots_.resize(static_cast<std::size_t>(axes_.slots));
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].x = i < axes_.lastX.size() ? axes_.lastX[i] : axes_.x.minimum;
        slots_[i].y = i < axes_.lastY.size() ? axes_.lastY[i] : axes_.y.minimum;
    }
}

void TouchScreenDecoder::SetScreenSize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

float TouchScreenDecoder::ScreenX(std::int32_t value) const { return Scaled(value, axes_.x, width_); }
float TouchScreenDecoder::ScreenY(std::int32_t value) const { return Scaled(value, axes_.y, height_); }

void TouchScreenDecoder::SetTracking(Slot& slot, bool down)
{
    if (slot.contact == Contact::Down && !slot.began) {
        // A lift, or a new tracking id without one: the slot's contact ends where it is now.
        slot.ended = true;
        slot.upX = ScreenX(slot.x);
        slot.upY = ScreenY(slot.y);
    }
    if (down) {
        slot.contact = Contact::Down;
        slot.began = true;
    } else {
        // A contact that began and ended within one frame was never seen.
        slot.contact = Contact::None;
        slot.began = false;
    }
}

void TouchScreenDecoder::Feed(
    std::uint16_t type, std::uint16_t code, std::int32_t value, std::vector<TouchContact>& out)
{
    if (type == EV_SYN && code == SYN_DROPPED) {
        dropping_ = true;
        CancelAll(out);
        return;
    }
    if (dropping_) {
        dropping_ = !(type == EV_SYN && code == SYN_REPORT);
        return;
    }
    if (type == EV_SYN && code == SYN_REPORT) {
        EndFrame(out);
        return;
    }
    if (axes_.multiTouch) {
        if (type != EV_ABS)
            return;
        if (code == ABS_MT_SLOT) {
            current_ = value >= 0 && value < axes_.slots ? static_cast<std::size_t>(value) : slots_.size();
            return;
        }
        if (current_ >= slots_.size())
            return;
        Slot& slot = slots_[current_];
        if (code == ABS_MT_TRACKING_ID) {
            SetTracking(slot, value >= 0);
        } else if (code == ABS_MT_POSITION_X) {
            slot.x = value;
            slot.moved = true;
        } else if (code == ABS_MT_POSITION_Y) {
            slot.y = value;
            slot.moved = true;
        }
        return;
    }
    Slot& slot = slots_[0];
    if (type == EV_KEY && code == BTN_TOUCH && value != 2) {
        SetTracking(slot, value != 0);
    } else if (type == EV_ABS && code == ABS_X) {
        slot.x = value;
        slot.moved = true;
    } else if (type == EV_ABS && code == ABS_Y) {
        slot.y = value;
        slot.moved = true;
    }
}

void TouchScreenDecoder::EndFrame(std::vector<TouchContact>& out)
{
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const std::int32_t id = idBase_ + static_cast<std::int32_t>(i);
        if (slot.ended)
            out.push_back({ .phase = TouchContact::Phase::Up, .id = id, .x = slot.upX, .y = slot.upY });
        if (slot.began)
            out.push_back({ .phase = TouchContact::Phase::Down, .id = id, .x = ScreenX(slot.x), .y = ScreenY(slot.y) });
        else if (slot.moved && slot.contact == Contact::Down)
            out.push_back({ .phase = TouchContact::Phase::Move, .id = id, .x = ScreenX(slot.x), .y = ScreenY(slot.y) });
        slot.began = slot.ended = slot.moved = false;
    }
}

void TouchScreenDecoder::CancelAll(std::vector<TouchContact>& out)
{
    bool any = false;
    for (Slot& slot : slots_) {
        // A contact whose frame was cut short counts too: its Down or its Up was never told.
        any = any || slot.contact == Contact::Down || slot.ended;
        if (slot.contact == Contact::Down)
            slot.contact = Contact::Lost;
        slot.began = slot.ended = slot.moved = false;
    }
    if (any)
        out.push_back({ .phase = TouchContact::Phase::Cancel });
}

}
