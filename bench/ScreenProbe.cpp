#include "bench/ScreenProbe.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace bench {

namespace {

// Between two polls: short against a frame, long enough to leave the X server to its work.
constexpr std::chrono::microseconds pollPause { 100 };

struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

}

struct ScreenProbe::SharedImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment {};

    SharedImage(Display* display, window_test::ScreenSize size)
    {
        const int screen = DefaultScreen(display);
        image = XShmCreateImage(display, DefaultVisual(display, screen),
            static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr, &segment,
            static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        if (!image)
            throw std::runtime_error("no MIT-SHM image of the screen");
        segment.shmid = shmget(IPC_PRIVATE,
            static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(size.height), IPC_CREAT | 0600);
        if (segment.shmid < 0)
            throw std::runtime_error("no shared memory for the screen");
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        const bool attached = segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment);
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr); // gone once both sides detach
        if (!attached)
            throw std::runtime_error("the X server cannot attach the bench's shared memory");
    }
};

ScreenProbe::~ScreenProbe()
{
    if (damage_)
        XDamageDestroy(display_, damage_);
    if (!whole_)
        return;
    XShmDetach(display_, &whole_->segment);
    XSync(display_, False);
    shmdt(whole_->segment.shmaddr);
    whole_->image->data = nullptr;
    XDestroyImage(whole_->image);
}

ScreenProbe::ScreenProbe(Display* display, window_test::ScreenSize size)
    : display_(display)
    , size_(size)
    , points_ { { { 1, 1 }, { size.width - 2, size.height - 2 } } }
{
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
        throw std::runtime_error("the X server's visual is not 8 bits a channel in RGB order");
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &damageEvent_, &errorBase))
        throw std::runtime_error("the X server has no DAMAGE extension");
}

void ScreenProbe::WatchDrawing()
{
    if (damage_)
        XDamageDestroy(display_, damage_);
    // Every rectangle drawn anywhere on the screen, windows included, as it is drawn.
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
    XSync(display_, False);
}

std::optional<window_test::Clock::time_point> ScreenProbe::WaitForDrawnWhole(
    window_test::Rgb colour, window_test::milliseconds timeout)
{
    if (!damage_)
        throw std::runtime_error("WaitForDrawnWhole without WatchDrawing");
    const auto end = window_test::Clock::now() + timeout;
    std::optional<window_test::Clock::time_point> shown;
    // The reports read since the last readback, and when the first of them came: the screen is
    // read back after each such batch, so that a later drawing of the same (the floor's fill
    // again on Expose) does not count. A batch holds more than one drawing only when they came
    // within one readback: the time may then be early by at most that.
    std::optional<window_test::Clock::time_point> batch;
    auto take = [&] {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == damageEvent_ + XDamageNotify && !batch)
                batch = window_test::Clock::now();
        }
    };
    while (!shown) {
        take();
        if (!batch) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - window_test::Clock::now()).count();
            if (left <= 0)
                break;
            pollfd readable { ConnectionNumber(display_), POLLIN, 0 };
            (void)poll(&readable, 1, static_cast<int>(left));
            continue;
        }
        const auto first = *std::exchange(batch, std::nullopt);
        if (WholeScreenShows(colour))
            shown = first;
    }
    XDamageDestroy(display_, damage_);
    damage_ = 0;
    XSync(display_, False);
    return shown;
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
    if (!whole_)
        whole_ = std::make_unique<SharedImage>(display_, size_);
    XImage* image = whole_->image;
    if (image->bits_per_pixel != 32 || !XShmGetImage(display_, DefaultRootWindow(display_), image, 0, 0, AllPlanes))
        throw std::runtime_error("XShmGetImage of the whole screen failed");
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
