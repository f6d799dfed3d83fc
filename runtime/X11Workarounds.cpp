#include "runtime/X11Workarounds.h"

#include "runtime/Xlib.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <cstdlib>

namespace runtime {

namespace {

XErrorHandler xlibHandler = nullptr;

int PassLateWakeup(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return xlibHandler ? xlibHandler(display, error) : 0;
}

}

bool MarkFullScreenBeforeMapping(SDL_Window* window)
{
    const auto x11 = X11WindowOf(window);
    if (!x11)
        return false;
    const Xlib& xlib = Xlib::Get();
    const Atom state = xlib.internAtom(x11->display, "_NET_WM_STATE", False);
    const Atom fullScreen = xlib.internAtom(x11->display, "_NET_WM_STATE_FULLSCREEN", False);
    // Added to what SDL has put there (skip taskbar and pager).
    xlib.changeProperty(x11->display, x11->window, state, XA_ATOM, 32, PropModeAppend,
        reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    return true;
}

void SkipComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 0); }

void TolerateLateWakeups()
{
    const Xlib& xlib = Xlib::Get();
    if (!xlib.Complete() || xlibHandler)
        return;
    xlibHandler = xlib.setErrorHandler(PassLateWakeup);
}

}
