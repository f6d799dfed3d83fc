#include "bench/ScreenProbe.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

// Between two polls: short against a frame, long enough to leave the X server to its work.
constexpr std::chrono::microseconds pollPause { 100 };

struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

}

ScreenProbe::ScreenProbe(Display* display, window_test::ScreenSize size)
    : display_(display)
    , size_(size)
    , points_ { { { 1, 1 }, { size.width - 2, size.height - 2 } } }
{
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
        throw std::runtime_error("the X server's visual is not 8 bits a channel in RGB order");
}

window_test::Rgb ScreenProbe::PixelAt(int x, int y)
{
    const std::unique_ptr<XImage, DestroyImage> image(
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap));
    if (!image)
        throw std::runtime_error("XGetImage of one pixel failed");
    return static_cast<window_test::Rgb>(XGetPixel(image.get(), 0, 0) & 0xFFFFFF);
}

bool ScreenProbe::Shows(window_test::Rgb colour)
{
    for (const auto& [x, y] : points_)
        if (PixelAt(x, y) != colour)
            return false;
    return true;
}

bool ScreenProbe::ShowsNone(window_test::Rgb colour)
{
    for (const auto& [x, y] : points_)
        if (PixelAt(x, y) == colour)
            return false;
    return true;
}

bool ScreenProbe::WholeScreenShows(window_test::Rgb colour)
{
    const std::unique_ptr<XImage, DestroyImage> image(XGetImage(display_, DefaultRootWindow(display_), 0, 0,
        static_cast<unsigned>(size_.width), static_cast<unsigned>(size_.height), AllPlanes, ZPixmap));
    if (!image || image->bits_per_pixel != 32)
        throw std::runtime_error("XGetImage of the whole screen failed");
    for (int y = 0; y < size_.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
        for (int x = 0; x < size_.width; ++x)
            if ((row[x] & 0xFFFFFF) != colour)
                return false;
    }
    return true;
}

std::optional<window_test::Clock::time_point> ScreenProbe::WaitForWholeScreen(
    window_test::Rgb colour, window_test::milliseconds timeout)
{
    const window_test::Deadline deadline { timeout };
    for (;;) {
        if (WholeScreenShows(colour))
            return window_test::Clock::now();
        if (deadline.Passed())
            return std::nullopt;
        std::this_thread::sleep_for(pollPause);
    }
}

std::optional<window_test::Clock::time_point> ScreenProbe::WaitFor(
    window_test::Rgb colour, window_test::milliseconds timeout)
{
    const window_test::Deadline deadline { timeout };
    for (;;) {
        if (Shows(colour))
            return window_test::Clock::now();
        if (deadline.Passed())
            return std::nullopt;
        std::this_thread::sleep_for(pollPause);
    }
}

}
