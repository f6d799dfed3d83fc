#pragma once

#include <atomic>

namespace runtime {

// Turns SIGINT, SIGTERM and SIGHUP into a request to close the window, so that they end
// the program through its normal exit: the pointer comes back and the window goes.
//
// The signals are blocked in every thread and taken by one watching thread, which sets
// a flag and wakes the event loop. A further signal while the program is already ending
// ends the process at once.
class SignalWatcher {
public:
    // Must run before any other thread is started, so that all of them inherit the mask.
    static void Start();
    [[nodiscard]] static bool Received();
};

}
