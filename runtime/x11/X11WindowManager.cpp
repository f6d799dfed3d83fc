#include "runtime/x11/X11WindowManager.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace runtime {

namespace {

// The resource name and class (WM_CLASS) match StartupWMClass of the desktop entry.
constexpr char windowClass[] = "displaytest\0displaytest";

void Set(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
    std::size_t count, const void* data)
{
    if (property == XCB_ATOM_NONE)
        return;
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, window, property, type, format, static_cast<std::uint32_t>(count), data);
}

void SendToRoot(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window, xcb_atom_t type,
    std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t d4)
{
    if (type == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    xcb_send_event(connection, 0, screen.root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
}

// Source indication of a request made for the user (EWMH): honoured without a user time.
constexpr std::uint32_t sourcePager = 2;

}

void DescribeWindow(xcb_connection_t* connection, xcb_window_t window, const X11Atoms& atoms,
    const DesignedProperties& properties, const WindowPlace& place, bool fullScreen)
{
    const std::string& title = properties.caption;
    Set(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.data());
    Set(connection, window, atoms.netWmName, atoms.utf8String, 8, title.size(), title.data());
    Set(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof windowClass, windowClass);
    Set(connection, window, atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1, &atoms.wmDeleteWindow);

    // WM_HINTS: takes input (so a manager gives it the focus), starts in the normal state.
    const std::uint32_t hints[9] = { 1u | 2u, 1, 1, 0, 0, 0, 0, 0, 0 };
    Set(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // WM_NORMAL_HINTS: the place and size are the program's own (user-specified).
    std::uint32_t sizeHints[18] {};
    sizeHints[0] = 1u | 2u;
    sizeHints[1] = static_cast<std::uint32_t>(place.x);
    sizeHints[2] = static_cast<std::uint32_t>(place.y);
    sizeHints[3] = static_cast<std::uint32_t>(place.width);
    sizeHints[4] = static_cast<std::uint32_t>(place.height);
    Set(connection, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);

    if (properties.borderStyle == 0) {
        // Motif hints: decorations given, and none of them.
        const std::uint32_t motif[5] = { 2, 0, 0, 0, 0 };
        Set(connection, window, atoms.motifWmHints, atoms.motifWmHints, 32, 5, motif);
    }
    std::vector<xcb_atom_t> states;
    if (fullScreen)
        states.push_back(atoms.netWmStateFullscreen);
    if (!properties.showInTaskbar)
        states.push_back(atoms.netWmStateSkipTaskbar);
    Set(connection, window, atoms.netWmState, XCB_ATOM_ATOM, 32, states.size(), states.data());
    Set(connection, window, atoms.netWmWindowType, XCB_ATOM_ATOM, 32, 1, &atoms.netWmWindowTypeNormal);
    if (fullScreen) {
        // Asks a compositor to leave the window's pixels as they are.
        const std::uint32_t bypass = 1;
        Set(connection, window, atoms.netWmBypassCompositor, XCB_ATOM_CARDINAL, 32, 1, &bypass);
    }

    std::vector<std::uint32_t> icon;
    for (const IconImage& picture : properties.icon) {
        icon.push_back(static_cast<std::uint32_t>(picture.width));
        icon.push_back(static_cast<std::uint32_t>(picture.height));
        icon.insert(icon.end(), picture.argb.begin(), picture.argb.end());
    }
    if (!icon.empty())
        Set(connection, window, atoms.netWmIcon, XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());

    const auto pid = static_cast<std::uint32_t>(getpid());
    Set(connection, window, atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[HOST_NAME_MAX + 1] {};
    if (gethostname(host, sizeof host - 1) == 0)
        Set(connection, window, atoms.wmClientMachine, XCB_ATOM_STRING, 8, std::strlen(host), host);
}

void AskForFullScreenState(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, bool fullScreen)
{
    SendToRoot(connection, screen, window, atoms.netWmState, fullScreen ? 1 : 0, atoms.netWmStateFullscreen, 0,
        sourcePager, 0);
}

void AskToStayAbove(
    xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window, const X11Atoms& atoms, bool above)
{
    SendToRoot(connection, screen, window, atoms.netWmState, above ? 1 : 0, atoms.netWmStateAbove, 0, sourcePager, 0);
}

void AskForFullScreenMonitor(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, std::uint32_t monitorIndex)
{
    SendToRoot(connection, screen, window, atoms.netWmFullscreenMonitors, monitorIndex, monitorIndex, monitorIndex,
        monitorIndex, sourcePager);
}

void AskToMoveResize(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window,
    const X11Atoms& atoms, int x, int y, int width, int height)
{
    // The gravity in the low byte, then which of x, y, width and height are given, then the source.
    constexpr std::uint32_t staticGravity = 10;
    constexpr std::uint32_t allGiven = 0xFu << 8;
    SendToRoot(connection, screen, window, atoms.netMoveresizeWindow, staticGravity | allGiven | (sourcePager << 12),
        static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
        static_cast<std::uint32_t>(height));
}

void AskToBeActive(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t window, const X11Atoms& atoms)
{
    SendToRoot(connection, screen, window, atoms.netActiveWindow, sourcePager, XCB_CURRENT_TIME, 0, 0, 0);
}

bool LaysOutAnewAtOnce(std::string_view managerName) { return managerName == "awesome"; }

bool APanelStaysAbove(X11Inbox& inbox, xcb_connection_t* connection, const xcb_screen_t& screen, const X11Atoms& atoms)
{
    const auto list = xcb_get_property(connection, 0, screen.root, atoms.netClientList, XCB_ATOM_WINDOW, 0, 4096);
    const auto listReply = inbox.Await<xcb_get_property_reply_t>(list.sequence);
    if (!listReply || listReply->format != 32)
        return false;
    const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(listReply.get()));
    const int count = xcb_get_property_value_length(listReply.get()) / 4;
    // Every client's type and state asked at once, then the replies collected.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (int i = 0; i < count; ++i)
        asked.emplace_back(xcb_get_property(connection, 0, clients[i], atoms.netWmWindowType, XCB_ATOM_ATOM, 0, 16),
            xcb_get_property(connection, 0, clients[i], atoms.netWmState, XCB_ATOM_ATOM, 0, 64));
    bool found = false;
    for (const auto& [type, state] : asked) {
        const auto typeReply = inbox.Await<xcb_get_property_reply_t>(type.sequence);
        const auto stateReply = inbox.Await<xcb_get_property_reply_t>(state.sequence);
        found = found
            || (HoldsState(typeReply.get(), atoms.netWmWindowTypeDock)
                && HoldsState(stateReply.get(), atoms.netWmStateAbove));
    }
    return found;
}

bool HoldsState(const xcb_get_property_reply_t* reply, xcb_atom_t state)
{
    if (!reply || reply->format != 32)
        return false;
    const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i)
        if (states[i] == state)
            return true;
    return false;
}

}
