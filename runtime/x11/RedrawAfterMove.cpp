#include "runtime/x11/RedrawAfterMove.h"

#include "runtime/PollTimeout.h"

namespace runtime {

void RedrawAfterMove::Moved(Clock::time_point now)
{
    if (!compositorRuns_)
        return;
    moved_ = now;
    if (framePut_)
        repeat_ = now + later;
}

void RedrawAfterMove::FramePut(Clock::time_point now)
{
    framePut_ = true;
    if (compositorRuns_ && moved_ && now - *moved_ <= afterMove)
        repeat_ = now + later; // one pending repeat, of the latest frame
}

int RedrawAfterMove::MillisecondsToRepeat(Clock::time_point now) const
{
    return repeat_ ? PollTimeout(*repeat_, now) : -1;
}

bool RedrawAfterMove::TakeDueRepeat(Clock::time_point now)
{
    if (!repeat_ || now < *repeat_)
        return false;
    repeat_.reset();
    return true;
}

}
