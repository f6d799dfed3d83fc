#include "runtime/x11/X11Atoms.h"

#include <cstdlib>
#include <cstring>

namespace runtime {

namespace {

// In the order of the members of X11Atoms.
constexpr const char* atomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_CLIENT_MACHINE",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_FULLSCREEN_MONITORS",
    "_NET_WM_BYPASS_COMPOSITOR",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
    "_NET_CLOSE_WINDOW",
    "_NET_WM_STATE_ABOVE",
    "_NET_CLIENT_LIST",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_MOVERESIZE_WINDOW",
};
static_assert(std::size(atomNames) == sizeof(X11Atoms) / sizeof(xcb_atom_t));

}

X11AtomRequests::X11AtomRequests(xcb_connection_t* connection)
{
    for (std::size_t i = 0; i < std::size(atomNames); ++i)
        cookies_[i]
            = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
}

X11Atoms X11AtomRequests::Collect(X11Inbox& inbox)
{
    xcb_atom_t atoms[std::size(atomNames)];
    for (std::size_t i = 0; i < std::size(atomNames); ++i) {
        const auto reply = inbox.Await<xcb_intern_atom_reply_t>(cookies_[i].sequence);
        atoms[i] = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
    }
    X11Atoms named;
    std::memcpy(&named, atoms, sizeof named);
    return named;
}

}
