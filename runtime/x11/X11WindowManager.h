#pragma once
// What the program's window says of itself to a window manager (ICCCM and EWMH), and what it
// asks of one once it is mapped.

#include "runtime/DesignedProperties.h"
#include "runtime/x11/X11Atoms.h"
#include "runtime/x11/X11Inbox.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace runtime {

struct WindowPlace {
    int x;
    int y;
    int width;
    int height;
};

// Sets the properties before the first map: title, class, protocols, hints, the borderless
// look, the full-screen and taskbar states, the icon, the process.
void DescribeWindow(xcb_connection_t* connection, xcb_window_t window, const X11Atoms& atoms,
    const DesignedProperties& properties, const WindowPlace& place, bool fullScreen);

// EWMH client messages to the root window, for a mapped window.
void AskForFullScreenState(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, bool fullScreen);
void AskToStayAbove(
    xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window, const X11Atoms& atoms, bool above);
void AskForFullScreenMonitor(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, std::uint32_t monitorIndex);
// _NET_MOVERESIZE_WINDOW, as a pager asks it: the window's own pixels (static gravity) on that area.
void AskToMoveResize(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, int x, int y, int width, int height);
void AskToBeActive(
    xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window, const X11Atoms& atoms);

// True for a manager that takes the full-screen state asked off and on in one batch as one
// change and lays the window out anew for it before it draws anything: awesome, by the name it
// gives itself (WindowKeeper::Manager::laysOutAnewAtOnce says why it is asked so). Only the
// name tells it apart: it lists the same EWMH atoms as managers that lay the window out in steps,
// and _NET_SUPPORTED says nothing of how a change of state is laid out.
[[nodiscard]] bool LaysOutAnewAtOnce(std::string_view managerName);

// True when a client of the window manager is a panel that asks to stay above the other
// windows (a dock in the above state, as tint2 is by default): a manager may keep it above a
// full-screen window that does not ask the same. Panels a manager draws itself are not clients.
[[nodiscard]] bool APanelStaysAbove(
    X11Inbox& inbox, xcb_connection_t* connection, const xcb_screen_t& screen, const X11Atoms& atoms);

// True when a list of atoms (_NET_WM_STATE, _NET_WM_WINDOW_TYPE) holds that one.
[[nodiscard]] bool HoldsState(const xcb_get_property_reply_t* reply, xcb_atom_t state);

}
