#include "runtime/sdl/x11/X11SolidFill.h"

#include "runtime/sdl/x11/Xlib.h"

namespace runtime {

std::unique_ptr<X11SolidFill> X11SolidFill::For(SDL_Window* window)
{
    const auto x11 = X11WindowOf(window);
    if (!x11)
        return nullptr;
    GC context = Xlib::Get().createGC(x11->display, x11->window, 0, nullptr);
    if (!context)
        return nullptr;
    return std::unique_ptr<X11SolidFill>(new X11SolidFill(x11->display, x11->window, context));
}

X11SolidFill::X11SolidFill(_XDisplay* display, unsigned long window, _XGC* context)
    : display_(display)
    , window_(window)
    , context_(context)
{
}

X11SolidFill::~X11SolidFill() { Xlib::Get().freeGC(display_, context_); }

void X11SolidFill::Fill(std::uint32_t pixel, int width, int height)
{
    const Xlib& xlib = Xlib::Get();
    xlib.setForeground(display_, context_, pixel);
    xlib.fillRectangle(display_, window_, context_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // As SDL does after putting a frame: the frame is on the X server when the present returns.
    xlib.sync(display_, False);
}

}
