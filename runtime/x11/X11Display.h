#pragma once

#include "runtime/x11/CompositorBypass.h"
#include "runtime/x11/MonitorChoice.h"
#include "runtime/x11/VisualChoice.h"
#include "runtime/x11/X11Atoms.h"
#include "runtime/x11/X11Inbox.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace runtime {

// What the program needs to know of the X screen it runs on, learnt at start in a few
// batches of requests (each batch sent whole, then its replies collected).
struct X11Display {
    xcb_screen_t* screen = nullptr; // the screen DISPLAY names
    ChosenVisual visual;
    X11Atoms atoms {};
    std::vector<MonitorArea> monitors;
    int screenWidth = 0;                          // the root window's as last read (the set-up's
    int screenHeight = 0;                         // is the size at connection)
    std::optional<std::pair<int, int>> pointer;   // on this screen's root
    bool windowManager = false;                   // an EWMH window manager runs
    xcb_window_t managerWindow = XCB_WINDOW_NONE; // the one it names, where it puts a focus nobody has
    bool fullscreenMonitors = false;              // and it places a full-screen window by monitor
    bool managerFullScreens = false;              // and it offers the EWMH full-screen state
    bool managerMovesResizes = false;             // and it takes EWMH move-resize requests
    bool managerRuns = false;                     // a window manager runs, EWMH or not
    std::string managerName;                      // the name it gives itself (_NET_WM_NAME)
    Compositor compositor = Compositor::None;     // who holds the compositing selection
    bool sharedMemoryByFile = false;              // MIT-SHM 1.2 over a local socket
    bool screenSaverExtension = false;            // MIT-SCREEN-SAVER
    bool xwayland = false;                        // the server is Xwayland
    std::uint8_t touchOpcode = 0;                 // XInput's, where it is 2.2 or later (touch); else 0
    std::uint8_t randrFirstEvent = 0;             // 0 without RandR
};

// The screen, its visual and monitors, the pointer and the window manager, or why the
// screen cannot be used.
[[nodiscard]] std::variant<X11Display, std::string> LearnDisplay(
    X11Inbox& inbox, xcb_connection_t* connection, int screenNumber);

struct WindowManagerSupport {
    bool present = false;                  // an EWMH window manager runs
    xcb_window_t window = XCB_WINDOW_NONE; // the window it names
    bool fullscreenMonitors = false;       // and it places a full-screen window by monitor
    bool fullScreenState = false;          // and it offers the full-screen state
    bool moveResize = false;               // and it takes _NET_MOVERESIZE_WINDOW
};
// From the root's _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED.
[[nodiscard]] WindowManagerSupport WindowManagerSupportOf(
    const xcb_get_property_reply_t* check, const xcb_get_property_reply_t* supported, const X11Atoms& atoms);
// The name a window manager gives itself, from the _NET_WM_NAME of the window it names (empty
// without a reply).
[[nodiscard]] std::string ManagerNameOf(const xcb_get_property_reply_t* name);

// RandR 1.5's request for the active monitors of the screen of `root`.
[[nodiscard]] xcb_randr_get_monitors_cookie_t RequestMonitors(xcb_connection_t* connection, xcb_window_t root);

// The monitors of RandR 1.5 in a reply (null: none known), else the whole screen.
[[nodiscard]] std::vector<MonitorArea> MonitorsOf(
    const xcb_randr_get_monitors_reply_t* reply, const xcb_screen_t& screen);

}
