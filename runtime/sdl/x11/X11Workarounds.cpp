#include "runtime/sdl/x11/X11Workarounds.h"

#include "runtime/ExitSignals.h"
#include "runtime/sdl/x11/Xlib.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runtime {

namespace {

XErrorHandler xlibHandler = nullptr;

int PassLateWakeup(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return xlibHandler ? xlibHandler(display, error) : 0;
}

int ReportLostConnection(Display* display)
{
    const int lost = errno;
    const char* name = Xlib::Get().displayString(display);
    char reason[256];
    std::snprintf(reason, sizeof reason, "lost the connection to the display %s: %s", name ? name : "",
        lost == EPIPE || lost == 0 ? "the X server went away" : std::strerror(lost));
    EndNow(reason); // Xlib would end the process after this handler anyway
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

void ReportLostConnectionInOneLine()
{
    const Xlib& xlib = Xlib::Get();
    if (xlib.Complete())
        xlib.setIOErrorHandler(ReportLostConnection);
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
