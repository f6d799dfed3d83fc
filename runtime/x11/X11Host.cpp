// The X11 host: builds the one window, turns the server's events into the runtime's and puts
// the frames on the screen. What the window shows is decided by the Form above it.
#include "runtime/x11/X11Host.h"

#include "runtime/AnswerWatch.h"
#include "runtime/DisplayOpening.h"
#include "runtime/PollTimeout.h"
#include "runtime/RuntimeError.h"
#include "runtime/Twips.h"
#include "runtime/x11/CompositorBypass.h"
#include "runtime/x11/X11Connection.h"
#include "runtime/x11/X11Input.h"
#include "runtime/x11/X11WindowManager.h"

#include <xcb/composite.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace runtime {

namespace {

constexpr std::uint32_t windowEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS
    | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
    | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
// On the root: the focus falling back to it or to nobody, the window manager's word, and its
// ConfigureNotify, the one word of a monitor defined anew (RandR sends none then).
constexpr std::uint32_t rootEvents
    = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// A window that no manager manages hears of _NET_CLOSE_WINDOW, sent to the root, as the root's
// substructure notices do; those of the other windows are no business of the program's.
bool IsNoticeOfAnotherWindow(const xcb_generic_event_t& event, std::uint8_t type, xcb_window_t root)
{
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
        // Each begins with the window it was selected on, then the window it tells of.
        const auto& notice = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        return notice.event == root && notice.window != root;
    }
    default:
        return false;
    }
}

// F4 as a virtual-key code, with Alt: the close binding of every common window manager.
constexpr std::int16_t keyF4 = 115;

bool IsFocusFallback(const xcb_focus_in_event_t& event)
{
    // The root itself or nobody has the focus now; not a window inside the root.
    return event.mode == XCB_NOTIFY_MODE_NORMAL && event.detail != XCB_NOTIFY_DETAIL_VIRTUAL
        && event.detail != XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL && event.detail != XCB_NOTIFY_DETAIL_POINTER;
}

template <typename Specific> const Specific& As(const xcb_generic_event_t& event)
{
    return reinterpret_cast<const Specific&>(event);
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
    const char* named = std::getenv("DISPLAY");
    const std::string name = named ? named : "";
    std::variant<X11Display, std::string> learnt;
    {
        // The set-up and the first requests, answered within the bound or never: libxcb waits
        // for them without one.
        const AnswerWatch watch(firstAnswerBound,
            CannotOpenLine("the X server at " + Setting("DISPLAY", name) + " does not answer (waited "
                + std::string(firstAnswerBoundText) + ")"));
        X11Connect connected = ConnectToDisplay(name);
        if (!connected.connection)
            return connected.error;
        connection_ = connected.connection;
        inbox_ = std::make_unique<X11Inbox>(connection_);
        learnt = LearnDisplay(*inbox_, connection_, connected.screenNumber);
    }
    if (auto* refusal = std::get_if<std::string>(&learnt))
        return *refusal;
    display_ = std::move(std::get<X11Display>(learnt));
    const auto shown = MonitorUnderPointer(display_.monitors, display_.pointer);
    if (!shown)
        return std::string("the X screen has no monitor with pixels");
    startMonitorIndex_ = static_cast<std::uint32_t>(*shown);
    startMonitor_ = display_.monitors[*shown];
    twipsPerPixel_ = TwipsPerPixelOf(startMonitor_.width, startMonitor_.widthMillimetres);
    return CreateWindow(properties);
}

std::optional<std::string> X11Host::CreateWindow(const DesignedProperties& properties)
{
    const xcb_screen_t& screen = *display_.screen;
    const MonitorArea& monitor = startMonitor_;
    const bool fullScreen = properties.windowState == 2 && properties.borderStyle == 0;
    WindowPlace place { monitor.x, monitor.y, monitor.width, monitor.height };
    if (!fullScreen) {
        place.width = std::clamp(static_cast<int>(properties.width / twipsPerPixel_), 1, monitor.width);
        place.height = std::clamp(static_cast<int>(properties.height / twipsPerPixel_), 1, monitor.height);
        place.x = monitor.x + (monitor.width - place.width) / 2;
        place.y = monitor.y + (monitor.height - place.height) / 2;
    }

    xcb_colormap_t colormap = screen.default_colormap;
    if (display_.visual.id != screen.root_visual) {
        colormap = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen.root, display_.visual.id);
    }
    // Past a compositing manager that keeps managed windows redirected, or beside one that offers
    // no full screen, the window is one no manager handles: it places itself and takes the focus
    // (the keeper sees no manager).
    unmanaged_ = fullScreen
        && FullScreenWindowKind({ display_.managerRuns, display_.managerFullScreens, display_.managerName,
               display_.compositor, display_.xwayland })
            == WindowKind::Unmanaged;
    window_ = xcb_generate_id(connection_);
    // In the order of the value-mask bits. No background until the first screen is known:
    // the window is mapped with it, so the server paints it as the window appears.
    const std::uint32_t values[] = { XCB_BACK_PIXMAP_NONE, 0, unmanaged_ ? 1u : 0u, windowEvents, colormap };
    const xcb_void_cookie_t created = xcb_create_window_checked(connection_, display_.visual.depth, window_,
        screen.root, static_cast<std::int16_t>(place.x), static_cast<std::int16_t>(place.y),
        static_cast<std::uint16_t>(place.width), static_cast<std::uint16_t>(place.height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, display_.visual.id,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
        values);
    const std::uint32_t rootMask
        = unmanaged_ && display_.managerRuns ? rootEvents | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : rootEvents;
    xcb_change_window_attributes(connection_, screen.root, XCB_CW_EVENT_MASK, &rootMask);
    if (display_.touchOpcode) {
        SelectTouchEvents(connection_, window_);
        touchScreens_.emplace(connection_, *inbox_);
    }
    DescribeWindow(connection_, window_, display_.atoms, properties, place, fullScreen);
    requests_ = std::make_unique<X11WindowRequests>(connection_, *inbox_, display_, window_, !unmanaged_);
    panelsStayAbove_ = fullScreen && !unmanaged_ && display_.windowManager
        && APanelStaysAbove(*inbox_, connection_, screen, display_.atoms);
    keeper_
        = std::make_unique<WindowKeeper>(*requests_, startMonitor_, startMonitorIndex_, fullScreen, ManagerOfWindow());

    placeSeen_ = place;
    frameRepeat_.CompositorRuns(display_.compositor != Compositor::None);
    context_ = xcb_generate_id(connection_);
    // No GraphicsExpose: a copy of the window onto itself (PutOnceMore) has all its pixels.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, context_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    emptyCursor_ = EmptyCursor();
    screenSaverHold_.emplace(connection_, display_.screenSaverExtension);

    frame_ = std::make_unique<X11Frame>(FrameTarget(), place.width, place.height,
        display_.sharedMemoryByFile ? X11Frame::Sharing::ToConfirm : X11Frame::Sharing::None);
    // A refused segment is no failure: the frame goes as plain images.
    (void)frame_->ConfirmSharing(*inbox_);
    sharingProved_ = frame_->Shared();
    if (const auto error = inbox_->AwaitCheck(created)) {
        window_ = XCB_WINDOW_NONE;
        frame_.reset();
        keeper_.reset();
        requests_.reset();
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
    return { connection_, window_, context_, display_.visual.depth, display_.visual.format,
        display_.visual.bytesPerPixel, display_.visual.scanlinePad };
}

void X11Host::ShowWindow()
{
    // Mapped with the first frame, so that the window appears in its first colour.
    if (keeper_)
        keeper_->ShowWanted();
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
    if (!window_ || destroyed_)
        return;
    if (backgroundIsSolid_) {
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXMAP, &none);
        backgroundIsSolid_ = false;
    }
    frame_->Put();
    FramePut();
    if (frame_->Shared()) // the server reads the shared memory as it takes the request: no drawing before
        (void)inbox_->Await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence);
}

void X11Host::PresentSolid(const Canvas& canvas, std::uint32_t pixel)
{
    if (!window_ || destroyed_)
        return;
    // The canvas's word order may differ from the server's pixel values.
    const std::uint32_t value = display_.visual.pixelValues.Encode(canvas.format.Decode(pixel));
    if (!backgroundIsSolid_ || background_ != value) {
        // The window's background is the colour: the server fills the window now and paints
        // whatever is later exposed itself.
        xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXEL, &value);
        xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
        backgroundIsSolid_ = true;
        background_ = value;
    }
    FramePut();
}

void X11Host::FramePut()
{
    keeper_->FramePut(WindowKeeper::Clock::now());
    frameRepeat_.FramePut(FrameRepeat::Clock::now());
    screenSaverHold_->Take(); // the window is shown with its first frame
    if (xcb_flush(connection_) <= 0)
        throw RuntimeError("talking to the display", BrokenConnectionReason(xcb_connection_has_error(connection_)));
}

void X11Host::PutOnceMore()
{
    if (!window_ || destroyed_ || !frame_ || !Redirected())
        return;
    // The window onto itself: the same pixels, damage all over, and nothing sent again from here.
    xcb_copy_area(connection_, window_, window_, context_, 0, 0, 0, 0, static_cast<std::uint16_t>(placeSeen_.width),
        static_cast<std::uint16_t>(placeSeen_.height));
    if (xcb_flush(connection_) <= 0)
        throw RuntimeError("talking to the display", BrokenConnectionReason(xcb_connection_has_error(connection_)));
}

bool X11Host::Redirected()
{
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(connection_, &xcb_composite_id);
    if (!composite || !composite->present)
        return false;
    if (!std::exchange(compositeVersionAsked_, true))
        xcb_discard_reply(connection_, xcb_composite_query_version(connection_, 0, 2).sequence);
    // Only a redirected window has a pixmap of its own to name.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    const auto named = xcb_composite_name_window_pixmap_checked(connection_, window_, pixmap);
    if (inbox_->AwaitCheck(named))
        return false;
    xcb_free_pixmap(connection_, pixmap);
    return true;
}

bool X11Host::PlaceChanged(const xcb_configure_notify_event_t& configure)
{
    const WindowPlace place { configure.x, configure.y, configure.width, configure.height };
    if (place.x == placeSeen_.x && place.y == placeSeen_.y && place.width == placeSeen_.width
        && place.height == placeSeen_.height)
        return false;
    placeSeen_ = place;
    return true;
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

X11Keyboard* X11Host::Keyboard()
{
    if (!keyboardStarted_) {
        keyboardStarted_ = true;
        keyboard_ = X11Keyboard::Start(connection_);
    }
    return keyboard_.get();
}

bool X11Host::EventWaiting()
{
    // What the program does not see (a key's release, the keyboard's own events) is translated
    // to nothing here, so that the answer is about an event WaitEvent will return.
    while (!ahead_ && inbox_ && !inbox_->ExitSignalled() && inbox_->HasEvent()) {
        if (EventOf event = inbox_->Next(0))
            ahead_ = Translate(*event);
    }
    return ahead_ || (inbox_ && inbox_->ExitSignalled());
}

Event X11Host::WaitEvent() { return NextEvent(std::nullopt); }

Event X11Host::WaitEventUntil(Clock::time_point deadline) { return NextEvent(deadline); }

Event X11Host::NextEvent(std::optional<Clock::time_point> deadline)
{
    if (ahead_)
        return *std::exchange(ahead_, std::nullopt);
    for (;;) {
        if (!inbox_ || inbox_->ExitSignalled())
            return Event::Of(Event::Kind::CloseRequested);
        if (keeper_)
            keeper_->RunDueChecks(WindowKeeper::Clock::now());
        if (frameRepeat_.TakeDueRepeat(FrameRepeat::Clock::now()))
            PutOnceMore();
        EventOf event = inbox_->Next(0);
        if (!event) {
            (void)Keyboard(); // what the first frame did not wait for
            const auto now = Clock::now();
            if (deadline && now >= *deadline)
                return Event::Of(Event::Kind::TimerDue);
            int due = keeper_ ? keeper_->MillisecondsToNextCheck(now) : -1;
            if (const int repeat = frameRepeat_.MillisecondsToRepeat(now); repeat >= 0)
                due = due < 0 ? repeat : std::min(due, repeat);
            if (deadline) {
                const int left = PollTimeout(*deadline, now);
                due = due < 0 ? left : std::min(due, left);
            }
            event = inbox_->Next(due);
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
        ReadMonitors();
        return std::nullopt;
    }
    if (!keeper_)
        return std::nullopt;
    const auto now = WindowKeeper::Clock::now();
    const xcb_window_t root = display_.screen->root;
    if (IsNoticeOfAnotherWindow(event, type, root)) {
        if (type == XCB_CONFIGURE_NOTIFY) {
            const auto& configure = As<xcb_configure_notify_event_t>(event);
            keeper_->AnotherWindowStacked(configure.window, configure.override_redirect != 0);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto& map = As<xcb_map_notify_event_t>(event);
            keeper_->AnotherWindowStacked(map.window, map.override_redirect != 0);
        }
        return std::nullopt;
    }
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto& key = As<xcb_key_press_event_t>(event);
        X11Keyboard* keyboard = Keyboard();
        if (!keyboard)
            return std::nullopt;
        const X11Keyboard::Key typed = keyboard->KeyOf(key.detail, key.state);
        if (typed.code == 0)
            return std::nullopt;
        if (typed.code == keyF4 && (typed.shift & altMask) && keeper_->ClosesOnManagersKey())
            return Event::Of(Event::Kind::CloseRequested); // as the manager's binding would have it
        return Event::KeyDown(typed.code, typed.shift);
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = As<xcb_button_press_event_t>(event);
        if (type == XCB_BUTTON_PRESS)
            keeper_->ButtonPressed();
        const std::int16_t number = ButtonOfX(button.detail);
        if (number == 0)
            return std::nullopt;
        const std::int16_t shift = ShiftOfX(button.state);
        const auto x = static_cast<float>(button.event_x);
        const auto y = static_cast<float>(button.event_y);
        return type == XCB_BUTTON_PRESS ? Event::MouseDown(number, shift, x, y) : Event::MouseUp(number, shift, x, y);
    }
    case XCB_EXPOSE: {
        const auto& expose = As<xcb_expose_event_t>(event);
        // A solid background the server has painted in already.
        if (expose.window != window_ || expose.count != 0 || backgroundIsSolid_)
            return std::nullopt;
        return Event::Of(Event::Kind::Exposed);
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = As<xcb_configure_notify_event_t>(event);
        if (configure.window == root)
            ReadMonitors();
        if (configure.window != window_)
            return std::nullopt;
        if (PlaceChanged(configure))
            frameRepeat_.Moved(FrameRepeat::Clock::now());
        const auto resized = ReplaceFrameForSize(configure.width, configure.height);
        keeper_->PlacementChanged(now);
        return resized;
    }
    case XCB_MAP_NOTIFY:
        if (As<xcb_map_notify_event_t>(event).window == window_)
            keeper_->WindowMapped(now);
        return std::nullopt;
    case XCB_UNMAP_NOTIFY:
        if (As<xcb_unmap_notify_event_t>(event).window == window_)
            keeper_->WindowUnmapped();
        return std::nullopt;
    case XCB_DESTROY_NOTIFY:
        if (As<xcb_destroy_notify_event_t>(event).window == window_) {
            destroyed_ = true;
            keeper_->WindowDestroyed();
            throw RuntimeError("showing the window", "another program destroyed it");
        }
        return std::nullopt;
    case XCB_FOCUS_IN: {
        const auto& focus = As<xcb_focus_in_event_t>(event);
        if (focus.event == window_ && focus.detail != XCB_NOTIFY_DETAIL_POINTER)
            keeper_->FocusCame(now);
        else if (focus.event == root && IsFocusFallback(focus))
            keeper_->FocusFellBack();
        return std::nullopt;
    }
    case XCB_FOCUS_OUT: {
        const auto& focus = As<xcb_focus_out_event_t>(event);
        // During a grab (a manager's key binding) the focus stays the window's.
        if (focus.event == window_ && focus.mode != XCB_NOTIFY_MODE_GRAB && focus.detail != XCB_NOTIFY_DETAIL_INFERIOR
            && focus.detail != XCB_NOTIFY_DETAIL_POINTER)
            keeper_->FocusLeft(now);
        return std::nullopt;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = As<xcb_property_notify_event_t>(event);
        const X11Atoms& atoms = display_.atoms;
        if (property.window == window_ && property.atom == atoms.netWmState)
            keeper_->PlacementChanged(now);
        else if (property.window == root && property.atom == atoms.netActiveWindow)
            keeper_->ActiveWindowChanged(now);
        else if (property.window == root
            && (property.atom == atoms.netSupportingWmCheck || property.atom == atoms.netSupported))
            ReadWindowManager();
        return std::nullopt;
    }
    case XCB_GE_GENERIC: {
        const auto& generic = As<xcb_ge_generic_event_t>(event);
        if (!touchScreens_ || generic.extension != display_.touchOpcode)
            return std::nullopt;
        const auto touch = TouchOfX(generic);
        if (touch && !touchScreens_->Is(TouchDeviceOfX(generic)))
            return std::nullopt; // a touchpad's fingers: its pointer says what they do
        return touch;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = As<xcb_client_message_event_t>(event);
        if (message.window == window_ && message.type == display_.atoms.wmProtocols && message.format == 32
            && message.data.data32[0] == display_.atoms.wmDeleteWindow)
            return Event::Of(Event::Kind::CloseRequested);
        // To the root, for a manager to close the window (`wmctrl -c`, a pager): heard here
        // where no manager manages it.
        if (message.window == window_ && message.type == display_.atoms.netCloseWindow)
            return Event::Of(Event::Kind::CloseRequested);
        return std::nullopt;
    }
    default:
        return std::nullopt; // errors of requests that may fail (the focus of a window being unmapped)
    }
}

std::optional<Event> X11Host::ReplaceFrameForSize(int width, int height)
{
    if (!frame_ || (width == frame_->Width() && height == frame_->Height()))
        return std::nullopt;
    // The canvas handed out stays valid until the form takes the new one.
    replacedFrame_ = std::move(frame_);
    frame_ = std::make_unique<X11Frame>(
        FrameTarget(), width, height, sharingProved_ ? X11Frame::Sharing::Proved : X11Frame::Sharing::None);
    return Event::Of(Event::Kind::Resized);
}

void X11Host::ReadMonitors()
{
    if (!window_ || destroyed_ || !keeper_)
        return;
    auto [monitors, screen] = ReadMonitorsOnce();
    if (display_.randrFirstEvent
        && MonitorsMayLagBehind(display_.monitors, display_.screenWidth, display_.screenHeight, monitors,
            screen.width_in_pixels, screen.height_in_pixels)) {
        // Listing the outputs (unlike listing them as they are, the _current request) has the
        // server probe them, which brings its monitors up to date and tells of the change in
        // RandR events. Asked only here: on real outputs a probe takes time.
        const auto probe = xcb_randr_get_screen_resources(connection_, screen.root);
        (void)inbox_->Await<xcb_randr_get_screen_resources_reply_t>(probe.sequence);
        std::tie(monitors, screen) = ReadMonitorsOnce();
    }
    display_.monitors = std::move(monitors);
    display_.screenWidth = screen.width_in_pixels;
    display_.screenHeight = screen.height_in_pixels;
    keeper_->MonitorsChanged(
        display_.monitors, screen.width_in_pixels, screen.height_in_pixels, WindowKeeper::Clock::now());
}

std::pair<std::vector<MonitorArea>, xcb_screen_t> X11Host::ReadMonitorsOnce()
{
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
    return { MonitorsOf(monitors.get(), screen), screen };
}

void X11Host::ReadWindowManager()
{
    const xcb_window_t root = display_.screen->root;
    const X11Atoms& atoms = display_.atoms;
    const auto check = xcb_get_property(connection_, 0, root, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto supported = xcb_get_property(connection_, 0, root, atoms.netSupported, XCB_ATOM_ATOM, 0, 1024);
    const auto checkReply = inbox_->Await<xcb_get_property_reply_t>(check.sequence);
    const auto supportedReply = inbox_->Await<xcb_get_property_reply_t>(supported.sequence);
    const WindowManagerSupport support = WindowManagerSupportOf(checkReply.get(), supportedReply.get(), atoms);
    display_.windowManager = support.present;
    display_.fullscreenMonitors = support.fullscreenMonitors;
    display_.managerMovesResizes = support.moveResize;
    display_.managerWindow = support.window;
    display_.managerName.clear();
    if (support.present) {
        const auto name = xcb_get_property(connection_, 0, support.window, atoms.netWmName, atoms.utf8String, 0, 64);
        display_.managerName = ManagerNameOf(inbox_->Await<xcb_get_property_reply_t>(name.sequence).get());
    }
    if (keeper_)
        keeper_->ManagerChanged(ManagerOfWindow());
}

WindowKeeper::Manager X11Host::ManagerOfWindow() const
{
    if (unmanaged_)
        return { .besideTheWindow = display_.managerRuns };
    return { display_.windowManager, display_.fullscreenMonitors, false, panelsStayAbove_, display_.xwayland,
        LaysOutAnewAtOnce(display_.managerName) };
}

void X11Host::DestroyWindow()
{
    if (!window_)
        return;
    try {
        if (!destroyed_) {
            screenSaverHold_->Release();
            xcb_destroy_window(connection_, window_);
            // Gone from the screen before anything else: freeing the frame comes after.
            (void)inbox_->Await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence);
        }
    } catch (const RuntimeError&) {
        // The server is gone, and the window with it.
    }
    window_ = XCB_WINDOW_NONE;
    keeper_.reset();
    requests_.reset();
    replacedFrame_.reset();
    frame_.reset();
    xcb_flush(connection_);
}

}
