#include "harness/XClient.h"

#include "harness/XProperties.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <bit>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace window_test {

namespace {

// Xlib's default handler ends the process on any X error; a test must rather see the failed call.
// (A window can vanish between listing it and asking about it, for one.)
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A test may end the server under its own connection; Xlib must not end the test for that.
// Xlib's own handler for a lost connection prints and exits, whatever exit handler a display
// has, so both are replaced; once the connection is lost, every later call on it returns.
int IgnoreLostConnection(Display*) { return 0; }
void SurviveLostConnection(Display*, void*) { }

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

bool IsTrueColor(const Visual* visual) { return visual->c_class == TrueColor; }

// Rgb from 16-bit colour channels.
Rgb ColourOf(const XColor& colour)
{
    return static_cast<Rgb>((colour.red >> 8) << 16 | (colour.green >> 8) << 8 | colour.blue >> 8);
}

// The pixel value that shows colour on screen. Only a TrueColor visual says it by its masks; any
// other goes through a colour map, which must have a cell for it.
unsigned long PixelShowing(Display* display, Rgb colour)
{
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (IsTrueColor(visual))
        return PixelValue(colour, visual->red_mask, visual->green_mask, visual->blue_mask);
    XColor cell {};
    cell.red = static_cast<unsigned short>((colour >> 16 & 0xFF) * 0x101);
    cell.green = static_cast<unsigned short>((colour >> 8 & 0xFF) * 0x101);
    cell.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
    if (!XAllocColor(display, DefaultColormap(display, screen), &cell))
        throw std::runtime_error("no colour cell for the bare root's colour");
    return cell.pixel;
}

// Pixel values as a screen shows them where the default visual is not TrueColor: through the
// colour map installed in the hardware (one at a time), whichever window's visual wrote them.
class InstalledColours {
public:
    explicit InstalledColours(Display* display)
        : display_(display)
    {
        int count = 0;
        std::unique_ptr<Colormap, FreeX> installed(
            XListInstalledColormaps(display, DefaultRootWindow(display), &count));
        map_ = count > 0 ? installed.get()[0] : DefaultColormap(display, DefaultScreen(display));
    }

    Rgb Of(unsigned long pixel)
    {
        if (const auto known = seen_.find(pixel); known != seen_.end())
            return known->second;
        XColor colour {};
        colour.pixel = pixel;
        XQueryColor(display_, map_, &colour);
        return seen_[pixel] = ColourOf(colour);
    }

private:
    Display* display_;
    Colormap map_ = None;
    std::unordered_map<unsigned long, Rgb> seen_;
};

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
    XSetIOErrorHandler(IgnoreLostConnection);
    XSetIOErrorExitHandler(display_, SurviveLostConnection, nullptr);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server on " + display_name + " has no XTest");
    if (!XFixesQueryExtension(display_, &event_base, &error_base))
        throw std::runtime_error("the X server on " + display_name + " has no XFixes");
    major = 4;
    minor = 0;
    XFixesQueryVersion(display_, &major, &minor);

    const Window root = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root, PixelShowing(display_, bareRootColour));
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
    if (!IsTrueColor(DefaultVisual(display_, DefaultScreen(display_)))) {
        InstalledColours colours(display_);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                image.Set(x, y, colours.Of(XGetPixel(raw.get(), x, y)));
        return image;
    }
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

void XClient::TapKeyCode(KeyCode code)
{
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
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
    std::vector<TopLevelWindow> windows;
    const auto tree = QueryTree(display_, DefaultRootWindow(display_));
    if (!tree)
        return windows;
    for (const Window child : tree->children) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, child, &attributes) || attributes.map_state != IsViewable)
            continue;
        windows.push_back({ child, attributes.x, attributes.y, attributes.width, attributes.height,
            attributes.border_width, attributes.override_redirect != False });
    }
    return windows;
}

} // namespace window_test
