#include "runtime/x11/FrameRepeat.h"

#include "runtime/PollTimeout.h"

namespace runtime {

void FrameRepeat::Moved(Clock::time_point now)
{
    if (compositorRuns_ && framePut_)
        repeat_ = now + later;
}

void FrameRepeat::FramePut(Clock::time_point now)
{
    framePut_ = true;
    if (compositorRuns_)
        repeat_ = now + later; // one pending repeat, of the latest frame
}

int FrameRepeat::MillisecondsToRepeat(Clock::time_point now) const { return repeat_ ? PollTimeout(*repeat_, now) : -1; }

bool FrameRepeat::TakeDueRepeat(Clock::time_point now)
{
    if (!repeat_ || now < *repeat_)
        return false;
    repeat_.reset();
    return true;
}

}
