#pragma once
// A few pixels of what the X server shows, read cheaply enough to poll for the next frame.
//
// displaytest puts a frame on the screen in one request (XFillRectangle for a solid screen,
// XShmPutImage for the pattern), and the X server carries out a request before it serves
// the next client. A frame drawn in one request, or from the top down, is all there once
// the pixels near the top-left and the bottom-right corner show it.

#include "harness/Deadline.h"
#include "harness/ScreenImage.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <optional>

namespace bench {

class ScreenProbe {
public:
    // Probes two pixels one in from opposite corners: on every screen of the ring they show
    // its ground colour, inside the pattern's frame and away from its lines and circle.
    ScreenProbe(Display* display, window_test::ScreenSize size);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    // True if every probed pixel shows `colour` now.
    [[nodiscard]] bool Shows(window_test::Rgb colour);
    // True if no probed pixel shows `colour` now.
    [[nodiscard]] bool ShowsNone(window_test::Rgb colour);
    // True if every pixel of the screen shows `colour` now: one XShmGetImage of the whole root
    // (the server writes the pixels into memory shared with the bench, no copy through the socket).
    [[nodiscard]] bool WholeScreenShows(window_test::Rgb colour);
    // Polls the whole screen until every pixel shows `colour`; the time the first readback that
    // showed it returned (which includes that readback's own cost), or nullopt on timeout.
    [[nodiscard]] std::optional<window_test::Clock::time_point> WaitForWholeScreen(
        window_test::Rgb colour, window_test::milliseconds timeout = window_test::patience);
    // Starts taking the X server's reports of what is drawn on the screen (DAMAGE), for
    // WaitForDrawnWhole; call it before whatever is to be timed starts drawing.
    void WatchDrawing();
    // Waits for reports of drawing until the readback of the whole screen that follows one
    // shows every pixel `colour`; the time that report came, which is when the screen became
    // so (the server reports a drawing once it is done). The readback's own cost is not in
    // it. Stops watching; nullopt on timeout.
    [[nodiscard]] std::optional<window_test::Clock::time_point> WaitForDrawnWhole(
        window_test::Rgb colour, window_test::milliseconds timeout = window_test::patience);
    // Polls until every probed pixel shows `colour`; the time it was first seen, or nullopt
    // when the timeout passes first.
    [[nodiscard]] std::optional<window_test::Clock::time_point> WaitFor(
        window_test::Rgb colour, window_test::milliseconds timeout = window_test::patience);

private:
    [[nodiscard]] window_test::Rgb PixelAt(int x, int y);

    Display* display_;
    window_test::ScreenSize size_;
    std::array<std::array<int, 2>, 2> points_;
    struct SharedImage;
    std::unique_ptr<SharedImage> whole_; // made on first use
    int damageEvent_ = -1;               // the DAMAGE extension's first event
    unsigned long damage_ = 0;           // the report being taken, or 0
};

}
