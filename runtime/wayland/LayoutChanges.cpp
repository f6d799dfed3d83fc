#include "runtime/wayland/LayoutChanges.h"

#include <utility>

namespace runtime::wayland {

LayoutChanges::Step LayoutChanges::Offer(const SurfaceLayout& layout)
{
    if (!started_) {
        next_ = layout; // taken with the first canvas
        return {};
    }
    if (!next_ && layout == current_) {
        if (!unacked_)
            return {};
        next_ = layout;
        return { .announce = false, .applyNow = true };
    }
    const bool announce = !next_;
    next_ = layout;
    return { .announce = announce, .applyNow = false };
}

std::optional<std::uint32_t> LayoutChanges::Apply()
{
    if (!next_)
        return std::nullopt;
    current_ = *std::exchange(next_, std::nullopt);
    started_ = true;
    return std::exchange(unacked_, std::nullopt);
}

}
