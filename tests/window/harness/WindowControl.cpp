#include "harness/WindowControl.h"

#include "harness/XProperties.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace window_test {

namespace {

struct FreeResources {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};

unsigned long PixelOf(Display* display, Rgb colour)
{
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    const auto spread = [](Rgb channel, unsigned long mask) -> unsigned long {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!(mask >> shift & 1))
            ++shift;
        return (channel * (mask >> shift) / 255) << shift;
    };
    return spread(colour >> 16 & 0xFF, visual->red_mask) | spread(colour >> 8 & 0xFF, visual->green_mask)
        | spread(colour & 0xFF, visual->blue_mask);
}

bool IsTitled(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

RRMode ModeOfSize(Display* display, XRRScreenResources& resources, RROutput output, ScreenSize size)
{
    for (int i = 0; i < resources.nmode; ++i)
        if (static_cast<int>(resources.modes[i].width) == size.width
            && static_cast<int>(resources.modes[i].height) == size.height)
            return resources.modes[i].id;
    std::string name = Describe(size);
    XRRModeInfo info {};
    info.width = static_cast<unsigned>(size.width);
    info.height = static_cast<unsigned>(size.height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    info.dotClock = static_cast<unsigned long>(size.width) * static_cast<unsigned long>(size.height) * 60;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    const RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
    XRRAddOutputMode(display, output, mode);
    return mode;
}

} // namespace

OtherWindow::OtherWindow(XClient& client, int x, int y, int width, int height, Rgb colour)
    : display_(client.Raw())
{
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, 0, PixelOf(display_, colour));
    XMapRaised(display_, window_);
    XSync(display_, False);
}

OtherWindow::OtherWindow(XClient& client)
    : display_(client.Raw())
{
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
        CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
}

OtherWindow::~OtherWindow()
{
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

void OtherWindow::Unmap()
{
    XUnmapWindow(display_, window_);
    XSync(display_, False);
}

namespace {

// Window managers put a client's window a level or two down, in frames of their own. Every
// window of that title, those nearer the top first; at most `wanted` of them.
void FindTitledBelow(
    Display* display, Window parent, const char* title, int levels, std::size_t wanted, std::vector<Window>& found)
{
    const auto tree = QueryTree(display, parent);
    if (!tree)
        return;
    const std::vector<Window>& children = tree->children;
    for (std::size_t i = 0; i < children.size() && found.size() < wanted; ++i)
        if (IsTitled(display, children[i], title))
            found.push_back(children[i]);
    if (levels > 1)
        for (std::size_t i = 0; i < children.size() && found.size() < wanted; ++i)
            FindTitledBelow(display, children[i], title, levels - 1, wanted, found);
}

} // namespace

std::optional<Window> FindWindowTitled(XClient& client, const char* title)
{
    std::vector<Window> found;
    FindTitledBelow(client.Raw(), DefaultRootWindow(client.Raw()), title, 3, 1, found);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<Window> FindWindowsTitled(XClient& client, const char* title)
{
    std::vector<Window> found;
    FindTitledBelow(client.Raw(), DefaultRootWindow(client.Raw()), title, 3, SIZE_MAX, found);
    return found;
}

std::optional<Window> FindProgramWindow(XClient& client) { return FindWindowTitled(client, "Form1"); }

bool IsMapped(XClient& client, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(client.Raw(), window, &attributes) && attributes.map_state == IsViewable;
}

Rect PlaceOnScreen(XClient& client, Window window)
{
    Display* display = client.Raw();
    XWindowAttributes attributes {};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, { attributes.width, attributes.height } };
}

namespace {

bool errorSeen = false;
int NoteXError(Display*, XErrorEvent*)
{
    errorSeen = true;
    return 0;
}

}

bool DrawnThroughACompositor(XClient& client, Window window)
{
    Display* display = client.Raw();
    const Window root = DefaultRootWindow(display);
    Window topLevel = window;
    for (;;) {
        const auto tree = QueryTree(display, topLevel);
        if (!tree)
            return false;
        if (tree->parent == root || tree->parent == None)
            break;
        topLevel = tree->parent;
    }
    XSync(display, False);
    errorSeen = false;
    const auto previous = XSetErrorHandler(NoteXError);
    // BadMatch for a window that is not redirected.
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, topLevel);
    XSync(display, False);
    const bool redirected = !errorSeen;
    if (redirected)
        XFreePixmap(display, pixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    return redirected;
}

void RemoveFullScreenState(XClient& client, Window window)
{
    Display* display = client.Raw();
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 0; // _NET_WM_STATE_REMOVE
    message.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    message.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
}

bool HasFullScreenState(XClient& client, Window window)
{
    Display* display = client.Raw();
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const auto atoms = Property32(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 64);
    return atoms && std::find(atoms->begin(), atoms->end(), fullScreen) != atoms->end();
}

namespace {

std::optional<long> CardinalProperty(Display* display, Window window, const char* name, Atom type)
{
    const auto item = Property32Item(display, window, XInternAtom(display, name, False), type);
    if (!item)
        return std::nullopt;
    return static_cast<long>(*item);
}

} // namespace

void WaitForWindowManager(XClient& client)
{
    Display* display = client.Raw();
    const Window root = DefaultRootWindow(display);
    const auto desktops = CardinalProperty(display, root, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
    if (!desktops)
        throw std::runtime_error("the window manager does not say how many desktops it has");
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = root;
    message.xclient.message_type = XInternAtom(display, "_NET_NUMBER_OF_DESKTOPS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = *desktops + 1;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
    if (!WaitUntil([&] { return CardinalProperty(display, root, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL) != desktops; }))
        throw std::runtime_error("the window manager did not handle a request for another desktop");
}

Window WindowManagerWindow(XClient& client)
{
    Display* display = client.Raw();
    const auto named = CardinalProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return named ? static_cast<Window>(*named) : None;
}

std::optional<Window> WaitForProgramWindow(XClient& client, milliseconds timeout)
{
    std::optional<Window> found;
    (void)WaitUntil([&] { return (found = FindProgramWindow(client)).has_value(); }, timeout);
    return found;
}

void UnmapWindow(XClient& client, Window window)
{
    XUnmapWindow(client.Raw(), window);
    XSync(client.Raw(), False);
}

void MapWindow(XClient& client, Window window)
{
    XMapRaised(client.Raw(), window);
    XSync(client.Raw(), False);
}

void PlaceWindow(XClient& client, Window window, int x, int y, ScreenSize size)
{
    XMoveResizeWindow(
        client.Raw(), window, x, y, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(client.Raw(), False);
}

void FocusWindow(XClient& client, Window window)
{
    XSetInputFocus(client.Raw(), window, RevertToPointerRoot, CurrentTime);
    XSync(client.Raw(), False);
}

Window FocusedWindow(XClient& client)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(client.Raw(), &focus, &revert);
    return focus;
}

bool AskToClose(XClient& client, Window window)
{
    Display* display = client.Raw();
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* offered = nullptr;
    int count = 0;
    bool asked = false;
    if (XGetWMProtocols(display, window, &offered, &count)) {
        for (int i = 0; i < count; ++i)
            asked = asked || offered[i] == deleteWindow;
        XFree(offered);
    }
    if (!asked)
        return false;
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(deleteWindow);
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    return true;
}

void SetKeyRepeat(XClient& client, milliseconds delay, milliseconds interval)
{
    XkbSetAutoRepeatRate(
        client.Raw(), XkbUseCoreKbd, static_cast<unsigned>(delay.count()), static_cast<unsigned>(interval.count()));
    XSync(client.Raw(), False);
}

void ChangeResolution(XClient& client, ScreenSize size)
{
    Display* display = client.Raw();
    const Window root = DefaultRootWindow(display);
    std::unique_ptr<XRRScreenResources, FreeResources> resources(XRRGetScreenResources(display, root));
    if (!resources || resources->noutput < 1 || resources->ncrtc < 1)
        throw std::runtime_error("the X server offers no RandR output to change");
    RROutput output = resources->outputs[0];
    const RRCrtc crtc = resources->crtcs[0];
    const RRMode mode = ModeOfSize(display, *resources, output, size);
    XSync(display, False);
    resources.reset(XRRGetScreenResources(display, root));

    XRRSelectInput(display, root, RRScreenChangeNotifyMask);
    // The output is switched off while the screen changes size, since a screen may never be
    // smaller than what its outputs show.
    XGrabServer(display);
    Status status = XRRSetCrtcConfig(display, resources.get(), crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    const double dpi = 96;
    XRRSetScreenSize(display, root, size.width, size.height, static_cast<int>(size.width * 25.4 / dpi),
        static_cast<int>(size.height * 25.4 / dpi));
    if (status == RRSetConfigSuccess)
        status = XRRSetCrtcConfig(display, resources.get(), crtc, CurrentTime, 0, 0, mode, RR_Rotate_0, &output, 1);
    XUngrabServer(display);
    XSync(display, False);
    if (status != RRSetConfigSuccess)
        throw std::runtime_error("RandR did not take the mode " + Describe(size));

    // Xlib keeps the screen's size from when it connected until it is told of the change.
    int eventBase = 0, errorBase = 0;
    XRRQueryExtension(display, &eventBase, &errorBase);
    const bool told = WaitUntil([&] {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + RRScreenChangeNotify)
                XRRUpdateConfiguration(&event);
        }
        return client.Size() == size;
    });
    XRRSelectInput(display, root, 0);
    if (!told)
        throw std::runtime_error("the screen did not become " + Describe(size) + ", it is " + Describe(client.Size()));
}

void WaitForScreenSize(XClient& client, ScreenSize size)
{
    Display* display = client.Raw();
    const Window root = DefaultRootWindow(display);
    ScreenSize rootSize;
    const bool reached = WaitUntil([&] {
        Window ignored = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, root, &ignored, &x, &y, &width, &height, &border, &depth);
        rootSize = { static_cast<int>(width), static_cast<int>(height) };
        return rootSize == size;
    });
    if (!reached)
        throw std::runtime_error("the screen did not become " + Describe(size) + ", it is " + Describe(rootSize));
    // Xlib keeps the screen's size from when it connected until it is told of a change: told as
    // the root's ConfigureNotify would tell it, had the client selected it before the change.
    XEvent told {};
    told.xconfigure.type = ConfigureNotify;
    told.xconfigure.display = display;
    told.xconfigure.event = root;
    told.xconfigure.window = root;
    told.xconfigure.width = size.width;
    told.xconfigure.height = size.height;
    XRRUpdateConfiguration(&told);
}

} // namespace window_test
