#pragma once

#include "runtime/Event.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace runtime {

// What a finger on a touch screen means, for every host alike:
// - a tap, down and up again within holdTime and never farther than slop from where it came
//   down, is a click of the left button there;
// - a finger held there for holdTime is a press of the right button, given while it is still
//   down (the press and hold that touch desktops use for the secondary button);
// - a second finger or a finger that moves away makes the whole touch, until every finger is up
//   again, do nothing;
// - a touch the platform cancels does nothing, and its fingers are forgotten at once: the
//   platform tells nothing more of them, not even that they were lifted.
class TouchGesture {
public:
    using Clock = std::chrono::steady_clock;

    // KDE's press-and-hold time; GNOME's 500 ms opens a menu, which is harmless, where this
    // press ends the test.
    static constexpr std::chrono::milliseconds holdTime { 800 };
    // How far a finger may wander, in device pixels: GTK's 8-pixel drag threshold at scale 2,
    // roomy for a finger at scale 1.
    static constexpr float slop = 16;

    // The mouse events a touch event amounts to at `now`.
    struct MouseEvents {
        std::array<Event, 2> events {};
        std::size_t count = 0;
        [[nodiscard]] const Event* begin() const { return events.data(); }
        [[nodiscard]] const Event* end() const { return events.data() + count; }
    };

    [[nodiscard]] static bool Takes(Event::Kind kind);
    // `event` is one of the kinds Takes says yes to.
    [[nodiscard]] MouseEvents Take(const Event& event, Clock::time_point now);
    // When the finger held now becomes a right press; empty while none may.
    [[nodiscard]] std::optional<Clock::time_point> Deadline() const;

private:
    struct Press {
        std::int32_t touch;
        float x;
        float y;
        Clock::time_point due;
    };

    [[nodiscard]] MouseEvents Apply(const Event& event, Clock::time_point now);
    void Down(const Event& event, Clock::time_point now);
    [[nodiscard]] MouseEvents Up(const Event& event);
    void Forget(std::int32_t touch);
    void Spoil();

    std::vector<std::int32_t> down_; // the fingers on the screen
    std::optional<Press> press_;     // the one finger that may still tap or hold
    bool spoiled_ = false;           // true until every finger of a touch that means nothing is up
};

}
