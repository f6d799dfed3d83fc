#pragma once

#include <string_view>

namespace runtime {

// How a full-screen window's pixels get past a compositing manager to the screen. Every manager
// is asked with _NET_WM_BYPASS_COMPOSITOR; KWin (and picom with --unredir-if-possible) honours it
// for a managed window. Mutter (GNOME) and xfwm4 (Xfce) advertise the hint but keep a managed
// window redirected, and fade it in; the one window either leaves to the screen is one it does
// not manage (override-redirect), which the program then places and focuses itself.
enum class WindowKind {
    Managed,
    Unmanaged,
};

// `managerName`: the _NET_WM_NAME of the window manager's check window; `compositing`: a
// compositing manager owns the screen's _NET_WM_CM_S selection.
[[nodiscard]] WindowKind FullScreenWindowKind(std::string_view managerName, bool compositing);

}
