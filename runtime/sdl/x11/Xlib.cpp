#include "runtime/sdl/x11/Xlib.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace runtime {

namespace {

template <typename Function> void Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
}

Xlib Load()
{
    void* library = SDL_LoadObject("libX11.so.6");
    if (!library)
        return {};
    Xlib xlib;
    Find(library, "XInternAtom", xlib.internAtom);
    Find(library, "XChangeProperty", xlib.changeProperty);
    Find(library, "XSetErrorHandler", xlib.setErrorHandler);
    Find(library, "XSetIOErrorHandler", xlib.setIOErrorHandler);
    Find(library, "XDisplayString", xlib.displayString);
    Find(library, "XCreateGC", xlib.createGC);
    Find(library, "XFreeGC", xlib.freeGC);
    Find(library, "XSetForeground", xlib.setForeground);
    Find(library, "XFillRectangle", xlib.fillRectangle);
    Find(library, "XSync", xlib.sync);
    return xlib;
}

}

const Xlib& Xlib::Get()
{
    static const Xlib xlib = Load();
    return xlib;
}

std::optional<X11Window> X11WindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!Xlib::Get().Complete() || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11Window { info.info.x11.display, info.info.x11.window };
}

bool Xlib::Complete() const
{
    return internAtom && changeProperty && setErrorHandler && setIOErrorHandler && displayString && createGC && freeGC
        && setForeground && fillRectangle && sync;
}

}
