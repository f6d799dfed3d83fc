#pragma once

#include "runtime/wayland/SurfaceLayout.h"

#include <cstdint>
#include <optional>

namespace runtime::wayland {

// The toplevel's configures and the layouts made for them, and when each configure is
// acknowledged: with the layout that applies it. A layout that changes what is drawn waits for the
// program to take the new canvas, and its configure is acknowledged then, just before the frame
// drawn for it; one that changes nothing is acknowledged at once, as there is nothing to wait for.
class LayoutChanges {
public:
    struct Step {
        bool announce = false; // a new canvas is to be taken: tell the program, once
        bool applyNow = false; // nothing to draw anew, but a configure to acknowledge: Apply at once
    };

    void Configured(std::uint32_t serial) { unacked_ = serial; }
    // A layout made anew from what the compositor has said.
    [[nodiscard]] Step Offer(const SurfaceLayout& layout);
    // Makes the layout offered last the current one. The configure to acknowledge with it, if any.
    [[nodiscard]] std::optional<std::uint32_t> Apply();

    [[nodiscard]] const SurfaceLayout& Current() const { return current_; }
    [[nodiscard]] bool Waiting() const { return next_.has_value(); }
    // Whether a layout has been applied yet: before that there is no canvas to announce a change of.
    [[nodiscard]] bool Started() const { return started_; }

private:
    SurfaceLayout current_;
    std::optional<SurfaceLayout> next_;
    std::optional<std::uint32_t> unacked_;
    bool started_ = false;
};

}
