#pragma once

namespace runtime::wayland {

// When a frame may go to the compositor: one at a time, each once the compositor has shown the
// one before (its frame callback came) and with a buffer at hand. A frame that cannot go then is owed,
// not waited for: once it can go, the window is told once to present its newest state, however
// many frames were passed over meanwhile.
class FramePacer {
public:
    // Whether a frame may be committed now; when not, it is owed.
    [[nodiscard]] bool MayPresent(bool bufferAtHand);
    // The frame allowed is on its way: the compositor has not shown it yet.
    void Committed() { inFlight_ = true; }
    [[nodiscard]] bool InFlight() const { return inFlight_; }

    // The compositor has shown the last frame. True when an owed frame may go now.
    [[nodiscard]] bool Shown(bool bufferAtHand);
    // The compositor gave a buffer back. True when an owed frame may go now.
    [[nodiscard]] bool BufferReleased(bool bufferAtHand);

private:
    [[nodiscard]] bool OwedMayGo(bool bufferAtHand);

    bool inFlight_ = false;
    bool owed_ = false;
};

}
