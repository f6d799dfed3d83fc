#include "runtime/wayland/FramePacer.h"

#include <utility>

namespace runtime::wayland {

bool FramePacer::MayPresent(bool bufferAtHand)
{
    if (inFlight_ || !bufferAtHand) {
        owed_ = true;
        return false;
    }
    owed_ = false;
    return true;
}

bool FramePacer::Shown(bool bufferAtHand)
{
    inFlight_ = false;
    return OwedMayGo(bufferAtHand);
}

bool FramePacer::BufferReleased(bool bufferAtHand) { return OwedMayGo(bufferAtHand); }

bool FramePacer::OwedMayGo(bool bufferAtHand)
{
    if (!owed_ || inFlight_ || !bufferAtHand)
        return false;
    owed_ = false;
    return true;
}

}
