#pragma once
// The few Xlib functions the SDL host calls behind SDL's back. Xlib is in the process through
// SDL's X11 driver; it is reached the way SDL reaches it, so that SDL stays the program's only
// library dependency.

#include <X11/Xlib.h>

namespace runtime {

struct Xlib {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XCreateGC) createGC = nullptr;
    decltype(&XFreeGC) freeGC = nullptr;
    decltype(&XSetForeground) setForeground = nullptr;
    decltype(&XFillRectangle) fillRectangle = nullptr;
    decltype(&XSync) sync = nullptr;

    // Loaded on first use and kept; every member is null if Xlib cannot be loaded.
    [[nodiscard]] static const Xlib& Get();
    [[nodiscard]] bool Complete() const;
};

}
