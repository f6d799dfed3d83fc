#pragma once

#include <atomic>

namespace runtime {

// Turns SIGINT, SIGTERM and SIGHUP into a request to close the window, so that they end
// the program through its normal exit: the pointer comes back and the window goes.
//
// The signals are blocked in every thread and taken by one watching thread, which sets
// a flag and wakes the event loop. A further signal while the program is already ending
// ends the process at once, and so does an exit that has not finished five seconds after
// the signal (a display server that stopped answering), both with status 0. SIGPIPE is
// ignored, so that a display server that hangs up is reported rather than silently fatal.
class SignalWatcher {
public:
    // Must run before any other thread is started, so that all of them inherit the mask.
    static void Start();
    [[nodiscard]] static bool Received();
};

}
