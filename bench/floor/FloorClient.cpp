// The floor of the end-to-end measure: about the least an X client can do to show the test's
// screens. One override-redirect window over the whole screen with no pointer image, its
// shared-memory image made at start, red filled as soon as the window is mapped (no wait for
// its first Expose), the five solid screens filled by the X server (XFillRectangle), the
// pattern written into the image on its first visit and put with one XShmPutImage; Space or a
// left press steps on, Escape or a right press ends it.
// No toolkit, no window manager hints, no checks beyond what it needs to run on the bench's
// own Xvfb: it is a yardstick, not a product.

#include "support/ExpectedScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct SharedImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment {};
};

bool MakeSharedImage(Display* display, int screen, int width, int height, SharedImage& shared)
{
    shared.image
        = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
            ZPixmap, nullptr, &shared.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!shared.image)
        return false;
    const auto bytes = static_cast<std::size_t>(shared.image->bytes_per_line) * static_cast<std::size_t>(height);
    shared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared.segment.shmid < 0)
        return false;
    shared.segment.shmaddr = shared.image->data = static_cast<char*>(shmat(shared.segment.shmid, nullptr, 0));
    shared.segment.readOnly = False;
    const bool attached = shared.segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shared.segment);
    XSync(display, False);
    shmctl(shared.segment.shmid, IPC_RMID, nullptr); // gone once both sides detach
    return attached;
}

Cursor BlankCursor(Display* display, Window window)
{
    const char nothing = 0;
    const Pixmap empty = XCreateBitmapFromData(display, window, &nothing, 1, 1);
    XColor unused {};
    const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &unused, &unused, 0, 0);
    XFreePixmap(display, empty);
    return cursor;
}

}

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "displaytest_floor: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const Visual* visual = DefaultVisual(display, screen);
    const runtime::PixelFormat format { std::countr_zero(visual->red_mask), std::countr_zero(visual->green_mask),
        std::countr_zero(visual->blue_mask) };

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.event_mask = KeyPressMask | ButtonPressMask | ExposureMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    const Cursor blank = BlankCursor(display, window);
    XDefineCursor(display, window, blank);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    SharedImage shared;
    if (!MakeSharedImage(display, screen, width, height, shared)) {
        std::fprintf(stderr, "displaytest_floor: no MIT-SHM image\n");
        return 1;
    }
    XMapRaised(display, window);

    std::vector<std::uint32_t> row;
    bool patternDrawn = false;
    std::size_t position = 0;
    auto draw = [&] {
        const model::RingScreen& shown = model::ring[position];
        if (!shown.pattern) {
            XSetForeground(display, gc, format.Encode(shown.ground));
            XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            return;
        }
        // Drawn into the shared image on the first visit; the screen's size never changes here.
        if (!patternDrawn) {
            patternDrawn = true;
            const model::ExpectedScreen pattern = model::ExpectedScreen::Pattern({ width, height });
            for (int y = 0; y < height; ++y) {
                pattern.Row(y, width, format, row);
                std::memcpy(shared.image->data + static_cast<std::ptrdiff_t>(y) * shared.image->bytes_per_line,
                    row.data(), row.size() * sizeof row[0]);
            }
        }
        XShmPutImage(display, window, gc, shared.image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height), False);
    };

    // An override-redirect window is mapped as the server takes the request: drawn on at once.
    draw();
    XFlush(display);
    for (bool running = true; running;) {
        XEvent event;
        XNextEvent(display, &event);
        bool advance = false;
        if (event.type == Expose && event.xexpose.count == 0)
            draw();
        else if (event.type == KeyPress) {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            advance = key == XK_space;
            running = key != XK_Escape;
        } else if (event.type == ButtonPress) {
            advance = event.xbutton.button == Button1;
            running = event.xbutton.button != Button3;
        }
        if (advance) {
            position = (position + 1) % model::ring.size();
            draw();
        }
        XFlush(display);
    }

    // The window goes first; the shared image only after, when it costs the user nothing.
    XDestroyWindow(display, window);
    XFlush(display);
    XShmDetach(display, &shared.segment);
    shmdt(shared.segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
