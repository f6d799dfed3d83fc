#pragma once

#include <chrono>
#include <optional>

namespace runtime {

// mutter 43, compositing an X window, now and then does not show a redraw that comes right after
// the window moved: the window holds the new frame and the server reports its damage, but the
// screen stays on the old frame until the next damage (seen with bare Xlib clients too, about 1
// move in 20-50 under load). So for a short while after the window moved or was resized, where a
// compositor runs, each frame put is put once more a moment later, once the compositor has taken
// the move. The move itself repeats the frame last put too: that frame may have reached the
// server after the move, before the program heard of it. Nothing is repeated at steady state.
class RedrawAfterMove {
public:
    using Clock = std::chrono::steady_clock;
    // How long after a move frames are repeated: past the redraws that a monitor change brings.
    static constexpr Clock::duration afterMove = std::chrono::seconds(1);
    // How much later: three of mutter's frames at 60 Hz, by when it has drawn the move.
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
    std::optional<Clock::time_point> moved_;
    std::optional<Clock::time_point> repeat_;
};

}
