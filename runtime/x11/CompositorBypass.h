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
enum class WindowKind {
    Managed,
    Unmanaged,
};

enum class Compositor {
    None,
    TheWindowManager, // the compositing selection is held by the window manager's own client
    AnotherProgram,
};

// `managerName`: the _NET_WM_NAME of the window manager's check window.
[[nodiscard]] WindowKind FullScreenWindowKind(std::string_view managerName, Compositor compositor);

}
