// The SDL2 host: builds the one window, turns SDL's events into the runtime's and puts
// the canvas on the screen. What the window shows is decided by the Form above it.
#include "runtime/sdl/SdlHost.h"

#include "runtime/ExitSignals.h"
#include "runtime/RuntimeError.h"
#include "runtime/sdl/SdlEvents.h"
#include "runtime/sdl/SdlVideo.h"
#include "runtime/sdl/x11/X11SolidFill.h"
#include "runtime/sdl/x11/X11Workarounds.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <system_error>

namespace runtime {

namespace {

constexpr float twipsPerInch = 1440;

// Wakes SDL_WaitEvent from another thread, when an exit signal comes.
void PushQuit()
{
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

int DisplayUnderPointer()
{
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point pointer { x, y };
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds))
            return display;
    }
    return 0;
}

float TwipsPerPixelOf(int display)
{
    float horizontalDpi = 0;
    if (SDL_GetDisplayDPI(display, nullptr, &horizontalDpi, nullptr) != 0 || !std::isfinite(horizontalDpi)
        || horizontalDpi < 24 || horizontalDpi > 2400)
        return twipsPerInch / 96;
    return twipsPerInch / horizontalDpi;
}

Uint32 WindowFlags(const DesignedProperties& properties)
{
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool borderless = properties.borderStyle == 0;
    if (borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    // A maximised window without a border covers the whole display, panels included.
    if (properties.windowState == 2)
        flags |= borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_MAXIMIZED;
    if (!properties.showInTaskbar)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    return flags;
}

// Fresh memory is mapped a page at a time as the first fill touches it, some 60 ms at
// 3840x2160 under Xvfb, or a third less in one call. Solid screens are filled by the X
// server, so the frame's memory is first needed by the pattern: it is mapped meanwhile.
std::thread MapInBeforeUse(const SDL_Surface& surface)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(surface.pixels) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(surface.pixels)
        + static_cast<std::uintptr_t>(surface.pitch) * static_cast<std::uintptr_t>(surface.h);
    // A hint that may fail; it never changes what the memory holds.
    try {
        return std::thread(
            [start, end] { (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        return {}; // no thread to be had: the memory is mapped in as it is first used
    }
#else
    return {};
#endif
}

std::string UnusableDepth(int bitsPerPixel)
{
    // SDL knows no format for some deep-colour displays (30 bits on X11).
    const std::string depth = bitsPerPixel > 0 ? "a colour depth of " + std::to_string(bitsPerPixel) + " bits"
                                               : "the display's colour format";
    return depth + " cannot show the test colours exactly; 24 or 32 bits are needed";
}

int ShiftOf(Uint32 mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}

std::optional<std::string> SdlHost::BuildWindow(const DesignedProperties& properties)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Keep the test screen up when a notification or another screen takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Every click advances, also one that comes with the window taking the focus (SDL drops
    // a click within 10 ms of the focus arriving, as it does at start-up without a window
    // manager).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    TolerateLateWakeups();
    SkipComposeTable();
    if (auto error = StartVideo())
        return error;
    started_ = true;
    SetExitWake(PushQuit);
    // On X11 the window's own shared-memory image is the presented memory; elsewhere SDL
    // chooses (on Wayland a streaming texture).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool onX11 = driver && std::strcmp(driver, "x11") == 0;
    if (onX11) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ReportLostConnectionInOneLine();
    }

    const int display = DisplayUnderPointer();
    twipsPerPixel_ = TwipsPerPixelOf(display);
    // Before the window is built: on fewer than 16 bits SDL cannot even give it a surface.
    if (SDL_DisplayMode mode; SDL_GetDesktopDisplayMode(display, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) < 24)
        return UnusableDepth(static_cast<int>(SDL_BITSPERPIXEL(mode.format)));
    Uint32 flags = WindowFlags(properties);
    SDL_Rect place { static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
        static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
        std::max(1, static_cast<int>(properties.width / twipsPerPixel_)),
        std::max(1, static_cast<int>(properties.height / twipsPerPixel_)) };
    // Built over the whole display from the start, so that the first frame already has
    // the display's size even where no window manager applies the full-screen state.
    const bool fullScreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (fullScreen)
        SDL_GetDisplayBounds(display, &place);
    // On X11 the full-screen state goes into the window before it is first shown: SDL's own
    // way would hold the start-up for 100 ms (see X11Workarounds.h).
    if (fullScreen && onX11)
        flags &= ~SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(properties.caption.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!window_)
        return std::string(SDL_GetError());
    if (fullScreen && onX11 && !MarkFullScreenBeforeMapping(window_))
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (auto error = SetIcon(properties))
        return error;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return std::string(SDL_GetError());
    if (surface->format->BytesPerPixel != 4)
        return UnusableDepth(surface->format->BitsPerPixel);
    frameMapper_ = MapInBeforeUse(*surface);
    solidFill_ = X11SolidFill::For(window_);
    return std::nullopt;
}

std::optional<std::string> SdlHost::SetIcon(const DesignedProperties& properties)
{
    // SDL gives a window one icon picture; the largest stands for all sizes.
    if (properties.icon.empty())
        return std::nullopt;
    const IconImage& image = properties.icon.front();
    // SDL only reads the pixels of a surface it is given as an icon.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.argb.data()), image.width,
        image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return std::string(SDL_GetError());
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return std::nullopt;
}

void SdlHost::ShowWindow()
{
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

Canvas SdlHost::CurrentCanvas()
{
    if (!window_)
        return {};
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        throw RuntimeError("getting the window's pixels", SDL_GetError());
    const SDL_PixelFormat& format = *surface->format;
    if (format.BytesPerPixel != 4)
        throw RuntimeError("getting the window's pixels", "the window's colour depth changed");
    return {
        static_cast<std::uint32_t*>(surface->pixels),
        surface->w,
        surface->h,
        surface->pitch / 4,
        { ShiftOf(format.Rmask), ShiftOf(format.Gmask), ShiftOf(format.Bmask) },
    };
}

void SdlHost::Present()
{
    if (!window_)
        return;
    if (SDL_UpdateWindowSurface(window_) != 0) {
        // A resize makes SDL drop the surface; the Resized event that follows brings a
        // new canvas and a new frame.
        SDL_Event pending;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&pending, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
            return;
        throw RuntimeError("presenting the frame", SDL_GetError());
    }
}

void SdlHost::PresentSolid(const Canvas& canvas, std::uint32_t pixel)
{
    if (!window_ || !solidFill_)
        return Host::PresentSolid(canvas, pixel);
    // The X server fills its own framebuffer; the frame's memory is left as it is.
    solidFill_->Fill(pixel, canvas.width, canvas.height);
}

void SdlHost::SetPointerVisible(bool visible)
{
    if (started_)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::SetDefaultPointer()
{
    if (started_)
        SDL_SetCursor(SDL_GetDefaultCursor());
}

Event SdlHost::WaitEvent()
{
    for (;;) {
        if (ExitRequested())
            return Event::Of(Event::Kind::CloseRequested);
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0)
            throw RuntimeError("waiting for events", SDL_GetError());
        if (const auto translated = TranslateEvent(event))
            return *translated;
    }
}

void SdlHost::DestroyWindow()
{
    if (!window_)
        return;
    solidFill_.reset();
    if (frameMapper_.joinable())
        frameMapper_.join();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

SdlHost::SdlHost() = default;

SdlHost::~SdlHost()
{
    if (!started_)
        return;
    SetExitWake(nullptr);
    SDL_ShowCursor(SDL_ENABLE);
    DestroyWindow();
    SDL_Quit();
}

}
