#pragma once

#include <chrono>
#include <optional>

namespace runtime {

// mutter 43, compositing an X window, now and then does not show a redraw: the window holds the
// new frame and the server reports its damage, but the screen stays on the old frame until the
// next damage (seen with bare Xlib clients too). It happens most right after the window moved
// (about 1 frame in 20 under load), and now and then without a move (about 1 in 100 under heavy
// load). So where a compositor runs, each frame put is put once more a moment later, by when
// the compositor has drawn the first; a move repeats the frame last put too, which may have
// reached the server after the move, before the program heard of it. The host repeats only
// where the compositor draws the window from its own pixmap, and an idle window costs nothing.
class FrameRepeat {
public:
    using Clock = std::chrono::steady_clock;
    // How much later: three of mutter's frames at 60 Hz.
    static constexpr Clock::duration later = std::chrono::milliseconds(50);

    void CompositorRuns(bool runs) { compositorRuns_ = runs; }
    // The window's place or size changed.
    void Moved(Clock::time_point now);
    void FramePut(Clock::time_point now);
    // Until the repeat is due; -1 when none is pending.
    [[nodiscard]] int MillisecondsToRepeat(Clock::time_point now) const;
    // True once when the frame last put is to be put once more.
    [[nodiscard]] bool TakeDueRepeat(Clock::time_point now);

private:
    bool compositorRuns_ = false;
    bool framePut_ = false;
    std::optional<Clock::time_point> repeat_;
};

}
