#pragma once

#include "support/ScreenRing.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace bench {

// When a screen reached the output, by the compositor's own clock: every frame sway composes
// for the output is copied as it is composed (wlr-screencopy with damage, the next copy asked
// for before the next frame can come) and compared on every device pixel with the screen
// expected, and the time is the one the compositor gives the frame that first shows it. So a
// figure does not include the copy's own cost, nor wait for a copy asked for too late.
class FrameWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to the compositor at socketPath and watches its first output, of width by height
    // device pixels. Throws std::runtime_error if it cannot.
    FrameWatch(const std::string& socketPath, int width, int height);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Starts watching: frames composed from now on are looked at by the next Wait.
    void Arm();
    // The time of the first frame since Arm that shows `screen` (the pattern as drawn for the
    // whole output) on every device pixel; empty if none did before `timeout`.
    [[nodiscard]] std::optional<Clock::time_point> Wait(
        const model::RingScreen& screen, std::chrono::milliseconds timeout);

    // Frames looked at, and how many of the answers came from a copy asked for after a wait for
    // a new frame found none (its time is then the copy's, not the frame's: later than true).
    [[nodiscard]] long Frames() const { return frames_; }
    [[nodiscard]] long Late() const { return late_; }

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
    long frames_ = 0;
    long late_ = 0;
};

}
