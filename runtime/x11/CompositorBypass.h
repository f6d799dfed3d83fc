#pragma once

#include <string_view>

namespace runtime {

// How a full-screen window's pixels get past a compositing manager to the screen. Every manager
// is asked with _NET_WM_BYPASS_COMPOSITOR. A compositor of its own beside the window manager
// (picom with --unredir-if-possible) honours it, and so does KWin for a window it manages. A
// window manager that composites itself otherwise keeps every window it manages redirected,
// whatever the window asks, and fades it in or animates its map (mutter, xfwm4, marco, metacity
// --composite, compiz, Budgie's manager, muffin with two monitors, Enlightenment: each checked
// with the compositor stopped). The one window such a manager leaves to the screen is one it
// does not manage (override-redirect), which the program then places and focuses itself.
// On Xwayland the Wayland compositor draws every X window, so no X window gets past it and there is
// nothing to bypass; and GNOME's mutter gives the keyboard only to a window it manages (an
// override-redirect one gets the X focus and no key). There the window is a managed one.
enum class WindowKind {
    Managed,
    Unmanaged,
};

// A manager that offers no EWMH full screen (xmonad's default configuration speaks no EWMH at
// all) lays the window out as it lays out any other, tiled inside a border: unmanaged, the window
// covers its monitor all the same.
enum class Compositor {
    None,
    TheWindowManager, // the compositing selection is held by the window manager's own client
    AnotherProgram,
};

struct ManagerSeen {
    bool runs = false;            // a client redirects the root's map requests
    bool fullScreenState = false; // and it offers _NET_WM_STATE_FULLSCREEN
    std::string_view name;        // the _NET_WM_NAME of its check window
    Compositor compositor = Compositor::None;
    bool xwayland = false; // the X server is Xwayland
};

[[nodiscard]] WindowKind FullScreenWindowKind(const ManagerSeen& manager);

}
