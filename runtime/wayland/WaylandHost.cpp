// The Wayland host: the connection, the window and the input of every seat, in one event loop.
// What the window shows is decided by the Form above it; how its pixels meet the output's is
// decided by SurfaceLayout.
#include "runtime/wayland/WaylandHost.h"

#include "runtime/DisplayOpening.h"
#include "runtime/ErrorText.h"
#include "runtime/ExitSignals.h"
#include "runtime/PollTimeout.h"
#include "runtime/RuntimeError.h"
#include "runtime/Twips.h"
#include "runtime/wayland/CompositorConnection.h"
#include "runtime/wayland/Globals.h"
#include "runtime/wayland/IdleInhibitor.h"
#include "runtime/wayland/KeyRepeat.h"
#include "runtime/wayland/PointerCursor.h"
#include "runtime/wayland/Seat.h"
#include "runtime/wayland/SocketReader.h"
#include "runtime/wayland/Window.h"

#include <poll.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace runtime::wayland {

namespace {

// libwayland's own reports would be lines of their own on stderr; the last one is kept for the
// program's one line instead. The socket's reader may make one too.
std::mutex libraryReportLock;

std::string& LastLibraryReport()
{
    static std::string report;
    return report;
}

std::string LibraryReport()
{
    const std::lock_guard lock(libraryReportLock);
    return LastLibraryReport();
}

void KeepLibraryReport(const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    const std::lock_guard lock(libraryReportLock);
    std::string& report = LastLibraryReport();
    report = text;
    while (!report.empty() && (report.back() == '\n' || report.back() == ' '))
        report.pop_back();
}

void DropXkbReport(xkb_context*, xkb_log_level, const char*, va_list) { }

}

class Sink final : public InputSink {
public:
    explicit Sink(WaylandHost& host)
        : host_(host)
    {
    }
    void Deliver(const Event& event) override { host_.Deliver(event); }
    bool IsWindow(const wl_surface* surface) const override
    {
        return host_.window_ && host_.window_->IsSurface(surface);
    }
    PointF DevicePosition(double x, double y) const override
    {
        return host_.window_ ? host_.window_->DevicePosition(x, y) : PointF {};
    }

private:
    WaylandHost& host_;
};

std::variant<std::unique_ptr<WaylandHost>, std::string> WaylandHost::Connect(std::string appId)
{
    wl_log_set_handler_client(KeepLibraryReport);
    CompositorConnect connected = ConnectToCompositor(firstAnswerBound);
    if (!connected.display)
        return std::move(connected.error);
    return std::unique_ptr<WaylandHost>(new WaylandHost(connected.display, std::move(appId)));
}

WaylandHost::WaylandHost(wl_display* display, std::string appId)
    : display_(display)
    , appId_(std::move(appId))
    , repeat_(std::make_unique<KeyRepeat>())
    , sink_(std::make_unique<Sink>(*this))
    , cursor_(std::make_unique<PointerCursor>())
{
}

WaylandHost::~WaylandHost()
{
    // Nothing is read any more: what the compositor still says goes unheard.
    reader_.reset();
    if (window_) {
        SetPointerVisible(true);
        DestroyWindow();
    }
    cursor_.reset();
    seats_.clear();
    globals_.reset();
    (void)wl_display_flush(display_);
    sink_.reset();
    repeat_.reset();
    if (xkb_)
        xkb_context_unref(xkb_);
    wl_display_disconnect(display_);
}

std::string WaylandHost::ConnectionFailure() const
{
    const int error = wl_display_get_error(display_);
    const std::string report = LibraryReport();
    if (error == EPROTO)
        return "the Wayland compositor ended the connection over a protocol error"
            + (report.empty() ? std::string() : " (" + report + ")");
    if (error == EPIPE || error == ECONNRESET)
        return "the Wayland compositor closed the connection";
    return std::string("the connection to the Wayland compositor failed: ") + ErrnoText(error ? error : errno);
}

void WaylandHost::RaiseConnectionError(const char* operation) const
{
    throw RuntimeError(operation, ConnectionFailure());
}

std::optional<std::string> WaylandHost::BuildWindow(const DesignedProperties& properties)
{
    // Keymaps come from the compositor, some (those of virtual keyboards) with includes of the
    // system's: no names from the environment, no compose table, and nothing on stderr.
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!xkb_)
        return "cannot read keyboard layouts (xkbcommon)";
    xkb_context_set_log_fn(xkb_, DropXkbReport);

    const Seat::Services services { *sink_, xkb_, *repeat_, *cursor_ };
    globals_ = std::make_unique<Globals>(display_,
        Globals::Listener {
            .outputsChanged =
                [this] {
                    if (window_)
                        window_->OutputsChanged();
                },
            .outputRemoving =
                [this](const Output& output) {
                    if (window_)
                        window_->OutputRemoving(output);
                },
            .seatAdded
            = [this, services](wl_seat* seat, std::uint32_t name,
                  std::uint32_t version) { seats_.push_back(std::make_unique<Seat>(seat, name, version, services)); },
            .seatRemoved =
                [this](std::uint32_t name) {
                    std::erase_if(seats_, [name](const auto& seat) { return seat->Name() == name; });
                },
        });
    // One round trip for the globals, one for what the outputs and seats say of themselves.
    for (int trip = 0; trip < 2; ++trip) {
        if (wl_display_roundtrip(display_) < 0)
            return ConnectionFailure();
    }
    if (!globals_->compositor)
        return "the Wayland compositor offers no wl_compositor";
    if (!globals_->shm)
        return "the Wayland compositor offers no wl_shm";
    if (!globals_->wmBase)
        return "the Wayland compositor offers no xdg_wm_base (xdg-shell), so it cannot show a full-screen window";
    cursor_->Use(globals_->compositor, globals_->shm);

    window_ = std::make_unique<Window>(
        display_, *globals_, properties, appId_, [this](const Event& event) { Deliver(event); });
    while (!window_->Configured()) {
        if (wl_display_dispatch(display_) < 0)
            return ConnectionFailure();
    }
    // From here on the socket is read on a thread of its own, and this thread only dispatches.
    try {
        reader_ = std::make_unique<SocketReader>(display_);
    } catch (const RuntimeError& failure) {
        return failure.what();
    }
    return std::nullopt;
}

void WaylandHost::ShowWindow()
{
    if (window_ && !idleInhibitor_)
        idleInhibitor_ = std::make_unique<IdleInhibitor>(globals_->idleInhibit, window_->ToplevelSurface());
}

void WaylandHost::DestroyWindow()
{
    if (!window_)
        return;
    idleInhibitor_.reset();
    window_.reset();
    (void)wl_display_flush(display_);
}

Canvas WaylandHost::CurrentCanvas() { return window_ ? window_->CurrentCanvas() : Canvas {}; }

bool WaylandHost::FrameCanGo(bool solid) { return window_ && window_->FrameCanGo(solid); }

void WaylandHost::Present()
{
    if (window_)
        window_->Present();
    ReadAfterPresent();
}

void WaylandHost::PresentSolid(const Canvas&, std::uint32_t pixel)
{
    if (window_)
        window_->PresentSolid(pixel);
    ReadAfterPresent();
}

void WaylandHost::ReadAfterPresent()
{
    // A frame drawn may have kept this thread busy for milliseconds: what came meanwhile is read
    // now (and dispatched with the next event), not left to the reader alone.
    if (reader_)
        (void)reader_->ReadWaiting();
}

float WaylandHost::TwipsPerPixel() const { return window_ ? window_->TwipsPerPixel() : defaultTwipsPerPixel; }

void WaylandHost::ApplyCursor()
{
    if (!window_)
        return;
    cursor_->SetScale(window_->CursorScale());
    for (const auto& seat : seats_)
        seat->ApplyCursor();
    (void)wl_display_flush(display_);
}

void WaylandHost::SetPointerVisible(bool visible)
{
    pointerVisible_ = visible;
    cursor_->SetVisible(visible);
    ApplyCursor();
}

void WaylandHost::SetDefaultPointer()
{
    if (pointerVisible_)
        ApplyCursor();
}

Event WaylandHost::WaitEvent()
{
    while (events_.empty())
        ReadInput(true);
    const Event event = events_.front();
    events_.pop_front();
    return event;
}

Event WaylandHost::WaitEventUntil(Clock::time_point deadline)
{
    while (events_.empty()) {
        if (Clock::now() >= deadline) {
            ReadInput(false); // what came by the deadline still goes first
            if (events_.empty())
                return Event::Of(Event::Kind::TimerDue);
            break;
        }
        ReadInput(true, deadline);
    }
    return WaitEvent();
}

bool WaylandHost::EventWaiting()
{
    // Whatever has come is read (here, or by the reader) and dispatched first, as long as more
    // keeps coming: input that gives no event (a key's release) may be followed at once by input
    // that does, and no frame is started while input waits unread in the socket.
    while (events_.empty() && ReadInput(false)) { }
    return !events_.empty();
}

void WaylandHost::DispatchWhatWasRead(const char* operation)
{
    if (reader_) {
        reader_->TakeWake();
        if (const int failure = reader_->Failure())
            throw RuntimeError(operation, ErrnoText(failure));
    }
    if (wl_display_dispatch_pending(display_) < 0)
        RaiseConnectionError(operation);
}

bool WaylandHost::ReadInput(bool block, std::optional<Clock::time_point> deadline)
{
    constexpr const char* waiting = "waiting for events";
    if (!reader_) {
        // Only while the window is being made, before anything is drawn.
        if ((block ? wl_display_dispatch(display_) : wl_display_dispatch_pending(display_)) < 0)
            RaiseConnectionError(waiting);
        return false;
    }
    DispatchWhatWasRead(waiting);
    if (!events_.empty())
        return true;
    bool writeLeft = false;
    if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN)
            RaiseConnectionError(waiting);
        writeLeft = true;
    }

    if (block) {
        // Idle, with the first frame up: what can wait until then is done now.
        for (const auto& seat : seats_)
            seat->CompileKeymap();
    }
    repeat_->Arm();
    const int connection = wl_display_get_fd(display_);
    pollfd watched[] = {
        { reader_->WakeFd(), POLLIN, 0 },
        { ExitSignalFd(), POLLIN, 0 },
        { repeat_->Fd(), POLLIN, 0 },
        // The socket is read here as well as on the reader's thread: whichever runs first takes
        // what came (and the rest of a request is written once there is room).
        { connection, static_cast<short>(POLLIN | (writeLeft ? POLLOUT : 0)), 0 },
    };
    const int ready = poll(watched, std::size(watched), !block ? 0 : deadline ? PollTimeout(*deadline) : -1);
    if (ready < 0) {
        if (errno == EINTR)
            return true;
        throw RuntimeError(waiting, ErrnoText(errno));
    }
    if (watched[3].revents & (POLLIN | POLLERR | POLLHUP))
        (void)reader_->ReadWaiting(); // a failed connection is reported by the dispatch below
    if (watched[0].revents & POLLIN || watched[3].revents & (POLLIN | POLLERR | POLLHUP))
        DispatchWhatWasRead(waiting);
    if ((watched[1].revents & POLLIN) && TakeExitSignals())
        Deliver(Event::Of(Event::Kind::CloseRequested));
    if (watched[2].revents & POLLIN) {
        if (const auto repeated = repeat_->Take())
            Deliver(*repeated);
    }
    return ready > 0;
}

}
