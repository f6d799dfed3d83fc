#pragma once

#include "runtime/x11/WindowKeeper.h"
#include "runtime/x11/X11Display.h"
#include "runtime/x11/X11Inbox.h"

#include <xcb/xcb.h>

namespace runtime {

// The keeper's requests as X requests on the program's window; what it reads is read with a
// round trip, events that come meanwhile kept in order in the inbox.
class X11WindowRequests final : public WindowRequests {
public:
    // `managed`: a window manager handles the window, and is asked to make it the active one.
    X11WindowRequests(
        xcb_connection_t* connection, X11Inbox& inbox, const X11Display& display, xcb_window_t window, bool managed)
        : connection_(connection)
        , inbox_(inbox)
        , display_(display)
        , window_(window)
        , managed_(managed)
    {
    }

    void Map() override;
    void TakeFocus() override;
    [[nodiscard]] bool HoldKeyboard() override;
    void ReleaseKeyboard() override;
    void RaiseAbove(std::uint32_t sibling) override;
    [[nodiscard]] bool IsPanel(std::uint32_t window) override;
    [[nodiscard]] FocusSeen ReadFocus() override;
    [[nodiscard]] std::optional<PlacementSeen> ReadPlacement() override;
    void AskForFullScreen(bool fullScreen) override;
    void AskToStayAbove(bool above) override;
    void AskForFullScreenMonitor(std::uint32_t monitorIndex) override;
    void PlaceAt(const MonitorArea& area) override;
    void AskToBePlacedAt(const MonitorArea& area) override;

private:
    xcb_connection_t* connection_;
    X11Inbox& inbox_;
    const X11Display& display_; // the window manager's word, as the host keeps it up to date
    xcb_window_t window_;
    bool managed_;
};

}
