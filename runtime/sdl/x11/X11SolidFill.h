#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;
struct _XDisplay;
struct _XGC;

namespace runtime {

// Fills an X11 window with one pixel value in the X server itself, which writes its own
// framebuffer without reading a frame from the program's memory. Measured under Xvfb at
// 3840x2160: about half the time of presenting the frame (which the program would have to
// fill first), and at start-up no first read of freshly mapped memory.
class X11SolidFill {
public:
    // Null when the window is not an X11 window or Xlib cannot be reached.
    [[nodiscard]] static std::unique_ptr<X11SolidFill> For(SDL_Window* window);
    ~X11SolidFill();
    X11SolidFill(const X11SolidFill&) = delete;
    X11SolidFill& operator=(const X11SolidFill&) = delete;

    // Fills the window's client area with `pixel`, a value in the window's own pixel format,
    // and returns once the X server has done it.
    void Fill(std::uint32_t pixel, int width, int height);

private:
    X11SolidFill(_XDisplay* display, unsigned long window, _XGC* context);

    _XDisplay* display_;
    unsigned long window_;
    _XGC* context_;
};

}
