#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace runtime {

// The milliseconds that poll() is to wait for `deadline`: rounded up, so that the wait never ends
// just before it, and 0 once it has passed.
[[nodiscard]] inline int PollTimeout(std::chrono::steady_clock::time_point deadline,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}
