#include "harness/XClient.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <bit>
#include <memory>
#include <stdexcept>

namespace window_test {

namespace {

// Xlib's default handler ends the process on any X error; a test must rather see the failed call.
// (A window can vanish between listing it and asking about it, for one.)
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Spreads a channel given by its mask in the visual to 8 bits.
Rgb Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<Rgb>(((pixel & mask) >> shift) * 255 / maximum);
}

struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct FreeX {
    void operator()(void* data) const { XFree(data); }
};

// The pixel value of colour in the visual described by the three masks.
unsigned long PixelValue(Rgb colour, unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask)
{
    const auto spread = [](Rgb channel, unsigned long mask) -> unsigned long {
        if (mask == 0)
            return 0;
        const int shift = std::countr_zero(mask);
        return (channel * (mask >> shift) / 255) << shift;
    };
    return spread(colour >> 16 & 0xFF, red_mask) | spread(colour >> 8 & 0xFF, green_mask)
        | spread(colour & 0xFF, blue_mask);
}

} // namespace

XClient::XClient(const std::string& display_name, milliseconds timeout)
{
    XSetErrorHandler(IgnoreXError);
    const Deadline deadline { timeout };
    while (!(display_ = XOpenDisplay(display_name.c_str()))) {
        if (deadline.Passed())
            throw std::runtime_error("cannot connect to the X server on " + display_name);
        PollPause();
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server on " + display_name + " has no XTest");
    if (!XFixesQueryExtension(display_, &event_base, &error_base))
        throw std::runtime_error("the X server on " + display_name + " has no XFixes");
    major = 4;
    minor = 0;
    XFixesQueryVersion(display_, &major, &minor);

    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    const Window root = DefaultRootWindow(display_);
    XSetWindowBackground(
        display_, root, PixelValue(bareRootColour, visual->red_mask, visual->green_mask, visual->blue_mask));
    XClearWindow(display_, root);
    XSync(display_, False);
}

XClient::~XClient() { XCloseDisplay(display_); }

ScreenSize XClient::Size() const
{
    const int screen = DefaultScreen(display_);
    return { DisplayWidth(display_, screen), DisplayHeight(display_, screen) };
}

ScreenImage XClient::CaptureScreen()
{
    const ScreenSize size = Size();
    const Window root = DefaultRootWindow(display_);
    std::unique_ptr<XImage, DestroyImage> raw(XGetImage(display_, root, 0, 0, static_cast<unsigned>(size.width),
        static_cast<unsigned>(size.height), AllPlanes, ZPixmap));
    if (!raw)
        throw std::runtime_error("XGetImage of the root window failed");

    ScreenImage image(size, black);
    const bool plain_32_bit = raw->bits_per_pixel == 32 && raw->red_mask == 0xFF0000 && raw->green_mask == 0x00FF00
        && raw->blue_mask == 0x0000FF && raw->byte_order == LSBFirst;
    for (int y = 0; y < size.height; ++y) {
        const auto* row
            = reinterpret_cast<const std::uint32_t*>(raw->data + static_cast<std::ptrdiff_t>(y) * raw->bytes_per_line);
        for (int x = 0; x < size.width; ++x) {
            if (plain_32_bit) {
                image.Set(x, y, row[x] & 0xFFFFFF);
                continue;
            }
            const unsigned long pixel = XGetPixel(raw.get(), x, y);
            image.Set(x, y,
                Channel(pixel, raw->red_mask) << 16 | Channel(pixel, raw->green_mask) << 8
                    | Channel(pixel, raw->blue_mask));
        }
    }
    return image;
}

testing::AssertionResult XClient::WaitForScreen(
    const ScreenCheck& check, milliseconds timeout, const std::function<testing::AssertionResult()>& going)
{
    const Deadline deadline { timeout };
    for (;;) {
        ScreenImage image = CaptureScreen();
        testing::AssertionResult result = check(image);
        // Asked after capturing: a screen that passes counts only if what showed it still went on then.
        if (going)
            if (testing::AssertionResult still = going(); !still)
                return testing::AssertionFailure()
                    << still.message() << " while the test waited for the screen (last seen: "
                    << (result ? "as expected" : result.message()) << ")" << SaveForInspection(image);
        if (result)
            return result;
        if (deadline.Passed())
            return testing::AssertionFailure()
                << "the screen did not become as expected within " << timeout.count() / 1000
                << " s: " << result.message() << SaveForInspection(image);
        PollPause();
    }
}

void XClient::FakeKey(KeySym key, bool press)
{
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0)
        throw std::runtime_error(std::string("no key on the keyboard gives ") + XKeysymToString(key));
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void XClient::PressKey(KeySym key) { FakeKey(key, true); }

void XClient::ReleaseKey(KeySym key) { FakeKey(key, false); }

void XClient::TapKey(KeySym key, Holding held)
{
    if (held == Holding::Shift)
        PressKey(XK_Shift_L);
    PressKey(key);
    ReleaseKey(key);
    if (held == Holding::Shift)
        ReleaseKey(XK_Shift_L);
}

void XClient::PressButton(unsigned button)
{
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XClient::ReleaseButton(unsigned button)
{
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void XClient::ClickButton(unsigned button)
{
    PressButton(button);
    ReleaseButton(button);
}

void XClient::MovePointer(int x, int y)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

bool XClient::PointerImageIsBlank()
{
    std::unique_ptr<XFixesCursorImage, FreeX> cursor(XFixesGetCursorImage(display_));
    if (!cursor)
        throw std::runtime_error("XFixesGetCursorImage failed");
    const std::size_t count = static_cast<std::size_t>(cursor->width) * cursor->height;
    for (std::size_t i = 0; i < count; ++i)
        if ((cursor->pixels[i] >> 24 & 0xFF) != 0)
            return false;
    return true;
}

std::vector<TopLevelWindow> XClient::MappedTopLevelWindows()
{
    Window root_returned = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<TopLevelWindow> windows;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_returned, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        windows.push_back({ children[i], attributes.x, attributes.y, attributes.width, attributes.height,
            attributes.border_width, attributes.override_redirect != False });
    }
    XFree(children);
    return windows;
}

} // namespace window_test
