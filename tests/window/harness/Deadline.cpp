#include "harness/Deadline.h"

#include <thread>

namespace window_test {

void PollPause() { std::this_thread::sleep_for(milliseconds { 10 }); }

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout)
{
    const Deadline deadline { timeout };
    while (!condition()) {
        if (deadline.Passed())
            return false;
        PollPause();
    }
    return true;
}

} // namespace window_test
