#pragma once

#include "runtime/x11/X11Inbox.h"

#include <xcb/xcb.h>

namespace runtime {

// The atoms the host names, interned in one batch at start.
struct X11Atoms {
    xcb_atom_t wmProtocols;
    xcb_atom_t wmDeleteWindow;
    xcb_atom_t wmClientMachine;
    xcb_atom_t utf8String;
    xcb_atom_t netWmName;
    xcb_atom_t netWmPid;
    xcb_atom_t netWmIcon;
    xcb_atom_t netWmState;
    xcb_atom_t netWmStateFullscreen;
    xcb_atom_t netWmStateSkipTaskbar;
    xcb_atom_t netWmWindowType;
    xcb_atom_t netWmWindowTypeNormal;
    xcb_atom_t netWmFullscreenMonitors;
    xcb_atom_t netWmBypassCompositor;
    xcb_atom_t netActiveWindow;
    xcb_atom_t netSupported;
    xcb_atom_t netSupportingWmCheck;
    xcb_atom_t motifWmHints;
    xcb_atom_t netCloseWindow;
    xcb_atom_t netWmStateAbove;
    xcb_atom_t netClientList;
    xcb_atom_t netWmWindowTypeDock;
    xcb_atom_t netMoveresizeWindow;
};

// Sends the intern requests; Collect takes the replies.
class X11AtomRequests {
public:
    explicit X11AtomRequests(xcb_connection_t* connection);
    // Atoms whose reply failed are None.
    [[nodiscard]] X11Atoms Collect(X11Inbox& inbox);

private:
    xcb_intern_atom_cookie_t cookies_[sizeof(X11Atoms) / sizeof(xcb_atom_t)];
};

}
