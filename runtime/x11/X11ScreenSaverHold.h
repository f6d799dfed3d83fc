#pragma once

#include <xcb/xcb.h>

namespace runtime {

// Keeps the X server's own screen saver, and its display power saving (DPMS) where it has it,
// from taking the screen away while the window is shown: MIT-SCREEN-SAVER's suspend. The server
// holds it for this connection only and drops it by itself when the connection closes, however
// the program ends (kill -9 too), so no setting is written that would need undoing. Screen
// savers of the desktop (on the session bus) are not the X server's and are left to others.
class X11ScreenSaverHold {
public:
    // `offered`: the server has the extension (version 1.1 brought the suspend; an older one
    // answers with an error, which is ignored like any of a request that may fail).
    X11ScreenSaverHold(xcb_connection_t* connection, bool offered)
        : connection_(connection)
        , offered_(offered)
    {
    }

    // Both only queue the request: it goes with the next flush.
    void Take();
    void Release();

private:
    xcb_connection_t* connection_;
    bool offered_;
    bool held_ = false;
};

}
