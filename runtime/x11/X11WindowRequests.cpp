#include "runtime/x11/X11WindowRequests.h"

#include "runtime/x11/X11WindowManager.h"

namespace runtime {

void X11WindowRequests::Map() { xcb_map_window(connection_, window_); }

void X11WindowRequests::TakeFocus()
{
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    if (managed_ && display_.windowManager)
        AskToBeActive(connection_, *display_.screen, window_, display_.atoms);
}

bool X11WindowRequests::HoldKeyboard()
{
    const auto grab
        = xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto reply = inbox_.Await<xcb_grab_keyboard_reply_t>(grab.sequence);
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void X11WindowRequests::ReleaseKeyboard() { xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME); }

bool X11WindowRequests::IsPanel(std::uint32_t window)
{
    const auto type = xcb_get_property(connection_, 0, window, display_.atoms.netWmWindowType, XCB_ATOM_ATOM, 0, 16);
    const auto reply = inbox_.Await<xcb_get_property_reply_t>(type.sequence);
    return HoldsState(reply.get(), display_.atoms.netWmWindowTypeDock);
}

void X11WindowRequests::RaiseAbove(std::uint32_t sibling)
{
    const std::uint32_t values[] = { sibling, XCB_STACK_MODE_ABOVE };
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

WindowRequests::FocusSeen X11WindowRequests::ReadFocus()
{
    const xcb_window_t root = display_.screen->root;
    const auto active = xcb_get_property(connection_, 0, root, display_.atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    const auto focus = xcb_get_input_focus(connection_);
    const auto activeReply = inbox_.Await<xcb_get_property_reply_t>(active.sequence);
    const auto focusReply = inbox_.Await<xcb_get_input_focus_reply_t>(focus.sequence);
    FocusSeen seen;
    const xcb_window_t named = activeReply && xcb_get_property_value_length(activeReply.get()) >= 4
        ? *static_cast<const xcb_window_t*>(xcb_get_property_value(activeReply.get()))
        : xcb_window_t { XCB_WINDOW_NONE };
    // A manager names a window that closed active until it has handled its going.
    if (named != XCB_WINDOW_NONE) {
        const auto attributes = xcb_get_window_attributes(connection_, named);
        seen.someoneActive = inbox_.Await<xcb_get_window_attributes_reply_t>(attributes.sequence) != nullptr;
        seen.thisWindowActive = seen.someoneActive && named == window_;
    }
    if (focusReply) {
        const xcb_window_t holder = focusReply->focus;
        seen.heldByAWindow = holder != XCB_WINDOW_NONE && holder != XCB_INPUT_FOCUS_POINTER_ROOT && holder != root
            && holder != display_.managerWindow;
        // Beside a manager that does not manage this window, a focus on none of the manager's
        // windows is the manager's own keeping (mutter's window for no focus), not a user's.
        if (!managed_ && display_.windowManager)
            seen.heldByAWindow = seen.someoneActive;
    }
    return seen;
}

std::optional<WindowRequests::PlacementSeen> X11WindowRequests::ReadPlacement()
{
    const xcb_window_t root = display_.screen->root;
    const auto origin = xcb_translate_coordinates(connection_, window_, root, 0, 0);
    const auto geometry = xcb_get_geometry(connection_, window_);
    const auto state = xcb_get_property(connection_, 0, window_, display_.atoms.netWmState, XCB_ATOM_ATOM, 0, 64);
    const auto at = inbox_.Await<xcb_translate_coordinates_reply_t>(origin.sequence);
    const auto size = inbox_.Await<xcb_get_geometry_reply_t>(geometry.sequence);
    const auto states = inbox_.Await<xcb_get_property_reply_t>(state.sequence);
    if (!at || !size)
        return std::nullopt;
    return PlacementSeen { at->dst_x, at->dst_y, size->width, size->height,
        HoldsState(states.get(), display_.atoms.netWmStateFullscreen) };
}

void X11WindowRequests::AskForFullScreen(bool fullScreen)
{
    AskForFullScreenState(connection_, *display_.screen, window_, display_.atoms, fullScreen);
}

void X11WindowRequests::AskToStayAbove(bool above)
{
    runtime::AskToStayAbove(connection_, *display_.screen, window_, display_.atoms, above);
}

void X11WindowRequests::AskForFullScreenMonitor(std::uint32_t monitorIndex)
{
    runtime::AskForFullScreenMonitor(connection_, *display_.screen, window_, display_.atoms, monitorIndex);
}

void X11WindowRequests::AskToBePlacedAt(const MonitorArea& area)
{
    if (!managed_ || !display_.windowManager || !display_.managerMovesResizes) {
        PlaceAt(area);
        return;
    }
    AskToMoveResize(connection_, *display_.screen, window_, display_.atoms, area.x, area.y, area.width, area.height);
}

void X11WindowRequests::PlaceAt(const MonitorArea& area)
{
    const std::uint32_t place[] = { static_cast<std::uint32_t>(area.x), static_cast<std::uint32_t>(area.y),
        static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height) };
    xcb_configure_window(connection_, window_,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, place);
}

}
