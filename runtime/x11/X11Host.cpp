// The X11 host: builds the one window, turns the server's events into the runtime's and puts
// the frames on the screen. What the window shows is decided by the Form above it.
#include "runtime/x11/X11Host.h"

#include "runtime/RuntimeError.h"
#include "runtime/Twips.h"
#include "runtime/x11/X11Connection.h"
#include "runtime/x11/X11Input.h"
#include "runtime/x11/X11WindowManager.h"

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace runtime {

namespace {

// Asks for the full-screen place in a row that the window manager may leave unanswered.
constexpr int placementAskLimit = 3;
// A map request the window manager has not answered in this time is made again, so many times.
constexpr std::chrono::milliseconds mapAskDelay { 250 };
constexpr int mapAskLimit = 20;
// While the focus passes between two other windows, looked at again after this, so many times.
constexpr std::chrono::milliseconds focusCheckDelay { 50 };
constexpr int focusCheckLimit = 20;

constexpr std::uint32_t windowEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS
    | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
    | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
// On the root: the focus falling back to it or to nobody, the window manager's word, and its
// ConfigureNotify, the one word of a monitor defined anew (RandR sends none then).
constexpr std::uint32_t rootEvents
    = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

bool IsFocusFallback(const xcb_focus_in_event_t& event)
{
    // The root itself or nobody has the focus now; not a window inside the root.
    return event.mode == XCB_NOTIFY_MODE_NORMAL && event.detail != XCB_NOTIFY_DETAIL_VIRTUAL
        && event.detail != XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL && event.detail != XCB_NOTIFY_DETAIL_POINTER;
}

bool SamePlace(const MonitorArea& monitor, int x, int y, int width, int height)
{
    return monitor.x == x && monitor.y == y && monitor.width == width && monitor.height == height;
}

}

X11Host::X11Host() = default;

X11Host::~X11Host()
{
    if (!connection_)
        return;
    DestroyWindow();
    keyboard_.reset();
    xcb_disconnect(connection_);
}

std::optional<std::string> X11Host::BuildWindow(const DesignedProperties& properties)
{
    const char* name = std::getenv("DISPLAY");
    X11Connect connected = ConnectToDisplay(name ? name : "");
    if (!connected.connection)
        return connected.error;
    connection_ = connected.connection;
    inbox_ = std::make_unique<X11Inbox>(connection_);

    auto learnt = LearnDisplay(*inbox_, connection_, connected.screenNumber);
    if (auto* refusal = std::get_if<std::string>(&learnt))
        return *refusal;
    display_ = std::move(std::get<X11Display>(learnt));
    keyboard_ = X11Keyboard::Start(connection_);
    const auto shown = MonitorUnderPointer(display_.monitors, display_.pointer);
    if (!shown)
        return std::string("the X screen has no monitor with pixels");
    monitorIndex_ = static_cast<std::uint32_t>(*shown);
    monitor_ = display_.monitors[*shown];
    twipsPerPixel_ = TwipsPerPixelOf(monitor_.width, monitor_.widthMillimetres);
    return CreateWindow(properties);
}

std::optional<std::string> X11Host::CreateWindow(const DesignedProperties& properties)
{
    const xcb_screen_t& screen = *display_.screen;
    fullScreen_ = properties.windowState == 2 && properties.borderStyle == 0;
    WindowPlace place { monitor_.x, monitor_.y, monitor_.width, monitor_.height };
    if (!fullScreen_) {
        place.width = std::clamp(static_cast<int>(properties.width / twipsPerPixel_), 1, monitor_.width);
        place.height = std::clamp(static_cast<int>(properties.height / twipsPerPixel_), 1, monitor_.height);
        place.x = monitor_.x + (monitor_.width - place.width) / 2;
        place.y = monitor_.y + (monitor_.height - place.height) / 2;
    }

    xcb_colormap_t colormap = screen.default_colormap;
    if (display_.visual.id != screen.root_visual) {
        colormap = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen.root, display_.visual.id);
    }
    window_ = xcb_generate_id(connection_);
    // In the order of the value-mask bits. No background until the first screen is known:
    // the window is mapped with it, so the server paints it as the window appears.
    const std::uint32_t values[] = { XCB_BACK_PIXMAP_NONE, 0, windowEvents, colormap };
    const xcb_void_cookie_t created = xcb_create_window_checked(connection_, display_.visual.depth, window_,
        screen.root, static_cast<std::int16_t>(place.x), static_cast<std::int16_t>(place.y),
        static_cast<std::uint16_t>(place.width), static_cast<std::uint16_t>(place.height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, display_.visual.id,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    xcb_change_window_attributes(connection_, screen.root, XCB_CW_EVENT_MASK, &rootEvents);
    if (display_.randrFirstEvent)
        xcb_randr_select_input(connection_, screen.root,
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE
                | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    DescribeWindow(connection_, window_, display_.atoms, properties, place, fullScreen_);

    context_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, context_, window_, 0, nullptr);
    emptyCursor_ = EmptyCursor();

    frame_ = std::make_unique<X11Frame>(FrameTarget(), place.width, place.height,
        display_.sharedMemoryByFile ? X11Frame::Sharing::ToConfirm : X11Frame::Sharing::None);
    // A refused segment is no failure: the frame goes as plain images.
    (void)frame_->ConfirmSharing(*inbox_);
    sharingProved_ = frame_->Shared();
    if (const auto error = inbox_->AwaitCheck(created)) {
        window_ = XCB_WINDOW_NONE;
        frame_.reset();
        return "the X server refused the window (error " + std::to_string(error->error_code) + ")";
    }
    return std::nullopt;
}

xcb_cursor_t X11Host::EmptyCursor()
{
    // A cursor of one pixel whose mask lets nothing through.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 1, pixmap, display_.screen->root, 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(connection_);
    const std::uint32_t zero = 0;
    xcb_create_gc(connection_, clear, pixmap, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t pixel { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(connection_, pixmap, clear, 1, &pixel);
    const xcb_cursor_t cursor = xcb_generate_id(connection_);
    xcb_create_cursor(connection_, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_gc(connection_, clear);
    xcb_free_pixmap(connection_, pixmap);
    return cursor;
}

X11Frame::Target X11Host::FrameTarget() const
{
    return { connection_, window_, context_, display_.visual.depth, display_.visual.format };
}

void X11Host::ShowWindow()
{
    // Mapped with the first frame, so that the window appears in its first colour.
    mapWanted_ = window_ != XCB_WINDOW_NONE;
}

Canvas X11Host::CurrentCanvas()
{
    if (!window_ || !frame_)
        return {};
    replacedFrame_.reset();
    return frame_->View();
}

void X11Host::Present()
{
    if (window_)
        pending_ = Pending::Frame;
}

void X11Host::PresentSolid(const Canvas& canvas, std::uint32_t pixel)
{
    if (!window_)
        return;
    pending_ = Pending::Solid;
    // The canvas's word order may differ from the server's pixel values.
    pendingPixel_ = display_.visual.pixelValues.Encode(canvas.format.Decode(pixel));
}

void X11Host::PutPendingFrame()
{
    if (!window_ || destroyed_) {
        pending_ = Pending::Nothing;
        return;
    }
    bool awaitRead = false;
    if (pending_ == Pending::Solid && !(backgroundIsSolid_ && background_ == pendingPixel_)) {
        // The window's background is the colour: the server fills the window now and paints
        // whatever is later exposed itself.
        xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXEL, &pendingPixel_);
        xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
        backgroundIsSolid_ = true;
        background_ = pendingPixel_;
    } else if (pending_ == Pending::Frame) {
        if (backgroundIsSolid_) {
            const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXMAP, &none);
            backgroundIsSolid_ = false;
        }
        frame_->Put();
        awaitRead = frame_->Shared();
    }
    pending_ = Pending::Nothing;
    if (mapWanted_ && !mapRequested_) {
        xcb_map_window(connection_, window_);
        mapRequested_ = true;
        mapAskDue_ = Clock::now() + mapAskDelay;
    }
    if (awaitRead) // the server reads the shared memory as it takes the request: no drawing before
        (void)inbox_->Await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence);
}

void X11Host::SetPointerVisible(bool visible)
{
    pointerVisible_ = visible;
    ApplyCursor();
}

void X11Host::SetDefaultPointer() { ApplyCursor(); }

void X11Host::ApplyCursor()
{
    if (!window_ || destroyed_)
        return;
    const std::uint32_t cursor = pointerVisible_ ? xcb_cursor_t { XCB_CURSOR_NONE } : emptyCursor_;
    xcb_change_window_attributes(connection_, window_, XCB_CW_CURSOR, &cursor);
    xcb_flush(connection_);
}

Event X11Host::WaitEvent()
{
    for (;;) {
        if (!inbox_ || inbox_->ExitSignalled())
            return Event::Of(Event::Kind::CloseRequested);
        RunDueChecks();
        EventOf event = inbox_->Next(0);
        if (!event) {
            PutPendingFrame();
            event = inbox_->Next(MillisecondsToNextCheck());
        }
        if (!event)
            continue; // a check is due, or an exit signal came
        if (const auto translated = Translate(*event))
            return *translated;
    }
}

std::optional<Event> X11Host::Translate(const xcb_generic_event_t& event)
{
    if (keyboard_ && keyboard_->Handle(event))
        return std::nullopt;
    const std::uint8_t type = event.response_type & 0x7F;
    if (display_.randrFirstEvent
        && (type == display_.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY
            || type == display_.randrFirstEvent + XCB_RANDR_NOTIFY)) {
        FollowMonitors();
        return std::nullopt;
    }
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (!keyboard_)
            return std::nullopt;
        const X11Keyboard::Key typed = keyboard_->KeyOf(key.detail, key.state);
        if (typed.code == 0)
            return std::nullopt;
        return Event::KeyDown(typed.code, typed.shift);
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (type == XCB_BUTTON_PRESS && !focused_)
            TakeFocus(); // and the click still counts
        const std::int16_t number = ButtonOfX(button.detail);
        if (number == 0)
            return std::nullopt;
        const std::int16_t shift = ShiftOfX(button.state);
        const auto x = static_cast<float>(button.event_x);
        const auto y = static_cast<float>(button.event_y);
        return type == XCB_BUTTON_PRESS ? Event::MouseDown(number, shift, x, y) : Event::MouseUp(number, shift, x, y);
    }
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        // A solid background the server has painted in already.
        if (expose.window != window_ || expose.count != 0 || backgroundIsSolid_)
            return std::nullopt;
        return Event::Of(Event::Kind::Exposed);
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == display_.screen->root)
            FollowMonitors();
        if (configure.window != window_)
            return std::nullopt;
        const auto resized = Configured(configure.width, configure.height);
        CheckPlacement();
        return resized;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_) {
            mapped_ = true;
            mapAskDue_.reset(); // shown: hidden again later is another program's doing
            TakeFocus();
            CheckPlacement();
        }
        return std::nullopt;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == window_) {
            mapped_ = false;
            focused_ = false;
        }
        return std::nullopt;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window_) {
            destroyed_ = true;
            throw RuntimeError("showing the window", "another program destroyed it");
        }
        return std::nullopt;
    case XCB_FOCUS_IN: {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (focus.event == window_ && focus.detail != XCB_NOTIFY_DETAIL_POINTER) {
            focused_ = true;
            focusChecks_ = 0;
            focusCheckDue_.reset();
        } else if (focus.event == display_.screen->root && IsFocusFallback(focus))
            TakeFocus();
        return std::nullopt;
    }
    case XCB_FOCUS_OUT: {
        const auto& focus = reinterpret_cast<const xcb_focus_out_event_t&>(event);
        // During a grab (a manager's key binding) the focus stays the window's.
        if (focus.event == window_ && focus.mode != XCB_NOTIFY_MODE_GRAB && focus.detail != XCB_NOTIFY_DETAIL_INFERIOR
            && focus.detail != XCB_NOTIFY_DETAIL_POINTER)
            focused_ = false;
        return std::nullopt;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const X11Atoms& atoms = display_.atoms;
        if (property.window == window_ && property.atom == atoms.netWmState)
            CheckPlacement();
        else if (property.window == display_.screen->root && property.atom == atoms.netActiveWindow)
            TakeFocusIfNobodyHasIt();
        else if (property.window == display_.screen->root
            && (property.atom == atoms.netSupportingWmCheck || property.atom == atoms.netSupported))
            LearnWindowManager();
        return std::nullopt;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.window == window_ && message.type == display_.atoms.wmProtocols && message.format == 32
            && message.data.data32[0] == display_.atoms.wmDeleteWindow)
            return Event::Of(Event::Kind::CloseRequested);
        return std::nullopt;
    }
    default:
        return std::nullopt; // errors of requests that may fail (the focus of a window being unmapped)
    }
}

std::optional<Event> X11Host::Configured(int width, int height)
{
    if (!frame_ || (width == frame_->Width() && height == frame_->Height()))
        return std::nullopt;
    // The canvas handed out stays valid until the form takes the new one.
    replacedFrame_ = std::move(frame_);
    frame_ = std::make_unique<X11Frame>(
        FrameTarget(), width, height, sharingProved_ ? X11Frame::Sharing::Proved : X11Frame::Sharing::None);
    if (pending_ == Pending::Frame)
        pending_ = Pending::Nothing; // the form draws the new frame
    return Event::Of(Event::Kind::Resized);
}

void X11Host::TakeFocus()
{
    if (!mapped_ || destroyed_)
        return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    if (display_.windowManager)
        AskToBeActive(connection_, *display_.screen, window_, display_.atoms);
}

int X11Host::MillisecondsToNextCheck() const
{
    std::optional<Clock::time_point> next;
    for (const auto& due : { mapAskDue_, focusCheckDue_ })
        if (due && (!next || *due < *next))
            next = due;
    if (!next)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

void X11Host::RunDueChecks()
{
    if (!mapAskDue_ && !focusCheckDue_)
        return;
    const auto now = Clock::now();
    if (mapAskDue_ && *mapAskDue_ <= now) {
        mapAskDue_.reset();
        // A window manager busy starting up may lose a map request; another one costs nothing.
        if (window_ && !mapped_ && !destroyed_ && mapAsks_ < mapAskLimit) {
            ++mapAsks_;
            xcb_map_window(connection_, window_);
            mapAskDue_ = now + mapAskDelay;
        }
    }
    if (focusCheckDue_ && *focusCheckDue_ <= now) {
        focusCheckDue_.reset();
        TakeFocusIfNobodyHasIt();
    }
}

void X11Host::TakeFocusIfNobodyHasIt()
{
    if (!mapped_ || destroyed_ || focused_)
        return;
    // The manager names no active window while the focus passes from one window to another,
    // too: only a focus that nobody holds is taken, or two such programs would take it in turn.
    const xcb_window_t root = display_.screen->root;
    const auto active = xcb_get_property(connection_, 0, root, display_.atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    const auto focus = xcb_get_input_focus(connection_);
    const auto activeReply = inbox_->Await<xcb_get_property_reply_t>(active.sequence);
    const auto focusReply = inbox_->Await<xcb_get_input_focus_reply_t>(focus.sequence);
    const bool noneActive = !activeReply || xcb_get_property_value_length(activeReply.get()) < 4
        || *static_cast<const xcb_window_t*>(xcb_get_property_value(activeReply.get())) == XCB_WINDOW_NONE;
    if (!noneActive || !focusReply)
        return;
    const xcb_window_t holder = focusReply->focus;
    if (holder == XCB_WINDOW_NONE || holder == XCB_INPUT_FOCUS_POINTER_ROOT || holder == root
        || holder == display_.managerWindow)
        TakeFocus();
    else if (focusChecks_ < focusCheckLimit) { // on its way somewhere, or left on a window that goes
        ++focusChecks_;
        focusCheckDue_ = Clock::now() + focusCheckDelay;
    }
}

void X11Host::CheckPlacement()
{
    if (!mapped_ || destroyed_ || !fullScreen_)
        return;
    const xcb_window_t root = display_.screen->root;
    const auto origin = xcb_translate_coordinates(connection_, window_, root, 0, 0);
    const auto geometry = xcb_get_geometry(connection_, window_);
    const auto state = xcb_get_property(connection_, 0, window_, display_.atoms.netWmState, XCB_ATOM_ATOM, 0, 64);
    const auto at = inbox_->Await<xcb_translate_coordinates_reply_t>(origin.sequence);
    const auto size = inbox_->Await<xcb_get_geometry_reply_t>(geometry.sequence);
    const auto states = inbox_->Await<xcb_get_property_reply_t>(state.sequence);
    if (!at || !size)
        return;
    const bool inPlace = SamePlace(monitor_, at->dst_x, at->dst_y, size->width, size->height);
    const bool stateHeld = !display_.windowManager || HoldsFullScreen(states.get(), display_.atoms);
    if (inPlace && stateHeld) {
        placementAsks_ = 0;
        return;
    }
    if (placementAsks_ >= placementAskLimit)
        return;
    ++placementAsks_;
    if (display_.windowManager && !stateHeld)
        AskForFullScreen(connection_, *display_.screen, window_, display_.atoms, true);
    if (!inPlace || !display_.windowManager)
        PlaceOnMonitor();
}

void X11Host::PlaceOnMonitor()
{
    if (display_.windowManager && display_.fullscreenMonitors)
        AskForFullScreenMonitor(connection_, *display_.screen, window_, display_.atoms, monitorIndex_);
    // Without a manager the window places itself; a manager takes this as a request.
    const std::uint32_t place[] = { static_cast<std::uint32_t>(monitor_.x), static_cast<std::uint32_t>(monitor_.y),
        static_cast<std::uint32_t>(monitor_.width), static_cast<std::uint32_t>(monitor_.height) };
    xcb_configure_window(connection_, window_,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, place);
}

void X11Host::FollowMonitors()
{
    if (!window_ || destroyed_ || !fullScreen_)
        return;
    const xcb_window_t root = display_.screen->root;
    const auto monitorsCookie = RequestMonitors(connection_, root);
    const auto rootGeometry = xcb_get_geometry(connection_, root);
    const auto monitors = inbox_->Await<xcb_randr_get_monitors_reply_t>(monitorsCookie.sequence);
    const auto rootSize = inbox_->Await<xcb_get_geometry_reply_t>(rootGeometry.sequence);
    xcb_screen_t screen = *display_.screen;
    if (rootSize) {
        screen.width_in_pixels = rootSize->width;
        screen.height_in_pixels = rootSize->height;
    }
    display_.monitors = MonitorsOf(monitors.get(), screen);
    const auto same = SameMonitorAfterChange(display_.monitors, monitor_);
    if (!same)
        return;
    monitorIndex_ = static_cast<std::uint32_t>(*same);
    if (display_.monitors[*same] == monitor_)
        return;
    monitor_ = display_.monitors[*same];
    placementAsks_ = 0;
    PlaceOnMonitor();
}

void X11Host::LearnWindowManager()
{
    const xcb_window_t root = display_.screen->root;
    const X11Atoms& atoms = display_.atoms;
    const auto check = xcb_get_property(connection_, 0, root, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto supported = xcb_get_property(connection_, 0, root, atoms.netSupported, XCB_ATOM_ATOM, 0, 1024);
    const auto checkReply = inbox_->Await<xcb_get_property_reply_t>(check.sequence);
    const auto supportedReply = inbox_->Await<xcb_get_property_reply_t>(supported.sequence);
    const WindowManagerSupport support = WindowManagerSupportOf(checkReply.get(), supportedReply.get(), atoms);
    if (support.present != display_.windowManager)
        placementAsks_ = 0;
    display_.windowManager = support.present;
    display_.fullscreenMonitors = support.fullscreenMonitors;
    display_.managerWindow = support.window;
}

void X11Host::DestroyWindow()
{
    if (!window_)
        return;
    pending_ = Pending::Nothing;
    try {
        if (!destroyed_) {
            xcb_destroy_window(connection_, window_);
            // Gone from the screen before anything else: freeing the frame comes after.
            (void)inbox_->Await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence);
        }
    } catch (const RuntimeError&) {
        // The server is gone, and the window with it.
    }
    window_ = XCB_WINDOW_NONE;
    mapped_ = false;
    replacedFrame_.reset();
    frame_.reset();
    xcb_flush(connection_);
}

}
