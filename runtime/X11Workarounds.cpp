#include "runtime/X11Workarounds.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>

namespace runtime {

namespace {

// Xlib is in the process through SDL's X11 driver; it is reached the way SDL reaches it, so
// that SDL stays the program's only library dependency. Loaded once, never unloaded.
struct Xlib {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;

    [[nodiscard]] static const Xlib& Get()
    {
        static const Xlib xlib = Load();
        return xlib;
    }

private:
    static Xlib Load()
    {
        void* library = SDL_LoadObject("libX11.so.6");
        if (!library)
            return {};
        Xlib xlib;
        xlib.internAtom = reinterpret_cast<decltype(&XInternAtom)>(SDL_LoadFunction(library, "XInternAtom"));
        xlib.changeProperty = reinterpret_cast<decltype(&XChangeProperty)>(SDL_LoadFunction(library, "XChangeProperty"));
        xlib.setErrorHandler
            = reinterpret_cast<decltype(&XSetErrorHandler)>(SDL_LoadFunction(library, "XSetErrorHandler"));
        return xlib;
    }
};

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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const Xlib& xlib = Xlib::Get();
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !xlib.internAtom
        || !xlib.changeProperty)
        return false;
    Display* display = info.info.x11.display;
    const Atom state = xlib.internAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreen = xlib.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Added to what SDL has put there (skip taskbar and pager).
    xlib.changeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeAppend,
        reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    return true;
}

void SkipComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 0); }

void TolerateLateWakeups()
{
    const Xlib& xlib = Xlib::Get();
    if (!xlib.setErrorHandler || xlibHandler)
        return;
    xlibHandler = xlib.setErrorHandler(PassLateWakeup);
}

}
