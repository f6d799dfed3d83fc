#pragma once
// The few Xlib functions the SDL host calls behind SDL's back. Xlib is in the process through
// SDL's X11 driver; it is reached the way SDL reaches it, so that SDL stays the program's only
// library dependency.

#include <X11/Xlib.h>

#include <optional>

struct SDL_Window;

namespace runtime {

struct Xlib {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&XDisplayString) displayString = nullptr;
    decltype(&XCreateGC) createGC = nullptr;
    decltype(&XFreeGC) freeGC = nullptr;
    decltype(&XSetForeground) setForeground = nullptr;
    decltype(&XFillRectangle) fillRectangle = nullptr;
    decltype(&XSync) sync = nullptr;

    // Loaded on first use and kept; every member is null if Xlib cannot be loaded.
    [[nodiscard]] static const Xlib& Get();
    [[nodiscard]] bool Complete() const;
};

// The X connection and window behind an SDL window; empty when it is not an X11 window or
// Xlib cannot be reached.
struct X11Window {
    Display* display;
    Window window;
};
[[nodiscard]] std::optional<X11Window> X11WindowOf(SDL_Window* window);

}
