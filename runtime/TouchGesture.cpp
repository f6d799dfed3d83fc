#include "runtime/TouchGesture.h"

#include <algorithm>

namespace runtime {

namespace {

TouchGesture::MouseEvents None() { return {}; }

TouchGesture::MouseEvents Of(Event first) { return { { first, Event {} }, 1 }; }

TouchGesture::MouseEvents Of(Event first, Event second) { return { { first, second }, 2 }; }

}

bool TouchGesture::Takes(Event::Kind kind)
{
    switch (kind) {
    case Event::Kind::TouchDown:
    case Event::Kind::TouchMove:
    case Event::Kind::TouchUp:
    case Event::Kind::TouchCancel:
    case Event::Kind::TimerDue:
        return true;
    default:
        return false;
    }
}

std::optional<TouchGesture::Clock::time_point> TouchGesture::Deadline() const
{
    if (!press_)
        return std::nullopt;
    return press_->due;
}

TouchGesture::MouseEvents TouchGesture::Take(const Event& event, Clock::time_point now)
{
    // A hold is due by the clock, whatever came meanwhile: a finger that trembles within the slop
    // sends motion all the time, and a host may wake late.
    if (press_ && now >= press_->due) {
        const Press held = *press_;
        Spoil();
        (void)Apply(event, now); // with no press left, only the fingers are counted
        return Of(Event::MouseDown(rightButton, 0, held.x, held.y));
    }
    return Apply(event, now);
}

TouchGesture::MouseEvents TouchGesture::Apply(const Event& event, Clock::time_point now)
{
    switch (event.kind) {
    case Event::Kind::TouchDown:
        Down(event, now);
        return None();
    case Event::Kind::TouchMove:
        if (press_ && press_->touch == event.touch) {
            const float dx = event.x - press_->x;
            const float dy = event.y - press_->y;
            if (dx * dx + dy * dy > slop * slop)
                Spoil();
        }
        return None();
    case Event::Kind::TouchUp:
        return Up(event);
    case Event::Kind::TouchCancel:
        down_.clear();
        press_.reset();
        spoiled_ = false;
        return None();
    default:
        return None();
    }
}

void TouchGesture::Down(const Event& event, Clock::time_point now)
{
    if (std::find(down_.begin(), down_.end(), event.touch) != down_.end())
        return; // told twice
    down_.push_back(event.touch);
    if (down_.size() == 1 && !spoiled_)
        press_ = Press { event.touch, event.x, event.y, now + holdTime };
    else
        Spoil();
}

TouchGesture::MouseEvents TouchGesture::Up(const Event& event)
{
    // The press left is one lifted before its hold was due: Take gives the hold first.
    const std::optional<Press> tap = press_ && press_->touch == event.touch ? press_ : std::nullopt;
    Forget(event.touch);
    if (!tap)
        return None();
    return Of(Event::MouseDown(leftButton, 0, tap->x, tap->y), Event::MouseUp(leftButton, 0, tap->x, tap->y));
}

void TouchGesture::Forget(std::int32_t touch)
{
    std::erase(down_, touch);
    if (press_ && press_->touch == touch)
        press_.reset();
    if (down_.empty())
        spoiled_ = false;
}

void TouchGesture::Spoil()
{
    press_.reset();
    spoiled_ = !down_.empty();
}

}
