#pragma once

#include "runtime/x11/MonitorChoice.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace runtime {

// What the keeper has the X server and the window manager do, and what it reads back. The
// host makes the requests; a test records them.
class WindowRequests {
public:
    virtual ~WindowRequests() = default;

    virtual void Map() = 0;
    // Sets the keyboard focus on the window, and asks a window manager to make it the active one.
    virtual void TakeFocus() = 0;
    // Grabs the keyboard for the window (false: the server refused, another client holds a grab);
    // or lets it go.
    [[nodiscard]] virtual bool HoldKeyboard() = 0;
    virtual void ReleaseKeyboard() = 0;
    // Puts the window just above that sibling.
    virtual void RaiseAbove(std::uint32_t sibling) = 0;
    // True if that top-level window is a panel, dock or bar (_NET_WM_WINDOW_TYPE_DOCK).
    [[nodiscard]] virtual bool IsPanel(std::uint32_t window) = 0;

    struct FocusSeen {
        bool someoneActive = false;    // the manager names an active window
        bool thisWindowActive = false; // and it is this one
        bool heldByAWindow = false;    // the focus is on a window, not the root, nobody or the manager's own
    };
    [[nodiscard]] virtual FocusSeen ReadFocus() = 0;

    struct PlacementSeen {
        int x = 0; // of the window's top-left pixel on the root
        int y = 0;
        int width = 0;
        int height = 0;
        bool fullScreenState = false; // _NET_WM_STATE holds the full-screen state
    };
    // Empty when the window cannot be read (being destroyed).
    [[nodiscard]] virtual std::optional<PlacementSeen> ReadPlacement() = 0;

    // EWMH requests to the window manager.
    virtual void AskForFullScreen(bool fullScreen) = 0;
    // The above state (_NET_WM_STATE_ABOVE).
    virtual void AskToStayAbove(bool above) = 0;
    virtual void AskForFullScreenMonitor(std::uint32_t monitorIndex) = 0;
    // Moves and sizes the window itself; a window manager takes it as a request.
    virtual void PlaceAt(const MonitorArea& area) = 0;
    // Asks the window manager to move and size the window as a pager or the user would (where it
    // takes such requests; else as PlaceAt). KWin ignores a full-screen window that moves itself,
    // and keeps one out of the state inside the work area that a panel's strut leaves, but moves
    // and sizes either as asked so.
    virtual void AskToBePlacedAt(const MonitorArea& area) = 0;
};

// The one object that decides when the window is mapped, when it takes the keyboard focus, and
// where it must be: on the whole of its monitor, the one under the pointer at start, followed
// through changes of the monitors. It is told what happened (the host's translation of the
// server's events) and answers with requests; it keeps its own timers, run by the event loop.
class WindowKeeper {
public:
    using Clock = std::chrono::steady_clock;

    struct Manager {
        bool present = false;            // an EWMH window manager runs
        bool fullscreenMonitors = false; // and it places a full-screen window by monitor
        // A window manager runs that does not manage this window: its key bindings (Alt+Tab,
        // Alt+F4) would act on another window than the one on the screen. While the window has
        // the focus it holds the keyboard, and takes the manager's close key as its own.
        bool besideTheWindow = false;
        // A panel asks to stay above the other windows: the window asks the same (the above
        // state) while it has the focus.
        bool panelsStayAbove = false;
        // The X server is Xwayland, whose RandR monitors can be narrower than the Wayland
        // outputs they stand for (its modes are rounded down to a multiple of 8 pixels wide:
        // 1016 for 1023). The compositor's full screen covers the whole output: a full-screen
        // window over its monitor and more is in place there.
        bool xwayland = false;
        // The manager takes the full-screen state asked off and on in one batch as one change,
        // laying the window out anew before it draws anything (awesome 4.3). Its default rules
        // place a new window inside the work area, below the bar, after the state the window
        // carries at its map; asked so in the batch of the map, the window is full screen from the
        // first frame. And where the window is to be laid out anew, it is asked so rather than
        // through a step out of the state, which awesome shows (with a titlebar) until the next ask.
        bool laysOutAnewAtOnce = false;
    };

    // `monitorIndex` counts in the server's list of monitors, as a window manager does.
    WindowKeeper(WindowRequests& requests, const MonitorArea& monitor, std::uint32_t monitorIndex, bool fullScreen,
        Manager manager);

    [[nodiscard]] const MonitorArea& Monitor() const { return monitor_; }
    [[nodiscard]] bool Focused() const { return focused_; }
    [[nodiscard]] bool HoldsKeyboard() const { return keyboardHeld_; }
    // Whether a key typed is the manager's close binding, for the window to end on.
    [[nodiscard]] bool ClosesOnManagersKey() const { return manager_.besideTheWindow; }
    [[nodiscard]] bool IsMapped() const { return mapped_; }

    // The program wants the window shown; it is mapped with its first frame.
    void ShowWanted() { showWanted_ = true; }
    void FramePut(Clock::time_point now);

    void WindowMapped(Clock::time_point now);
    void WindowUnmapped();
    void WindowDestroyed();

    void FocusCame(Clock::time_point now);
    void FocusLeft(Clock::time_point now);
    // The focus went to the root or to nobody.
    void FocusFellBack();
    void ActiveWindowChanged(Clock::time_point now);
    void ButtonPressed();
    // Another top-level window was mapped or restacked; `overrideRedirect`: one no manager handles.
    void AnotherWindowStacked(std::uint32_t window, bool overrideRedirect);

    // The window was moved or sized, or its _NET_WM_STATE changed.
    void PlacementChanged(Clock::time_point now);
    // The monitors as they are now, on a root window of that size.
    void MonitorsChanged(
        std::span<const MonitorArea> monitors, int screenWidth, int screenHeight, Clock::time_point now);
    void ManagerChanged(Manager manager);

    // Runs the checks that are due; the time to the next one in milliseconds, -1 for none.
    void RunDueChecks(Clock::time_point now);
    [[nodiscard]] int MillisecondsToNextCheck(Clock::time_point now) const;

private:
    void RequestMap();
    void TakeFocus();
    void TakeFocusIfNobodyHasIt(Clock::time_point now);
    void HoldKeyboard(Clock::time_point now);
    void ReleaseKeyboard();
    void KeepInPlace(Clock::time_point now);
    void AskForMonitor();
    // To its monitor, out of the full-screen state: asked of a manager as a pager would.
    void PlaceItself();
    // To its monitor in the full-screen state, asked of the manager as a pager would.
    void AskToBeMovedInTheState();
    void StayAboveAgain();

    WindowRequests& requests_;
    MonitorArea monitor_;       // where the window is to be
    std::uint32_t monitorName_; // of the monitor at start, followed wherever it is defined again
    std::uint32_t monitorIndex_;
    bool fullScreen_;
    Manager manager_;

    bool showWanted_ = false;
    bool mapRequested_ = false;
    bool mapped_ = false;
    bool focused_ = false;
    bool destroyed_ = false;
    int mapAsks_ = 0; // map requests made again
    std::optional<Clock::time_point> mapAskDue_;
    int focusChecks_ = 0; // since the window last had the focus
    std::optional<Clock::time_point> focusCheckDue_;
    bool keyboardHeld_ = false;
    bool aboveHeld_ = false; // the above state asked for
    int keyboardAsks_ = 0;   // grabs refused since the window last had the focus
    std::optional<Clock::time_point> keyboardAskDue_;
    int placementAsks_ = 0; // since the window was last seen in place
    std::optional<Clock::time_point> placementCheckDue_;
    bool placedByItself_ = false;       // out of the full-screen state, which the manager put elsewhere
    bool movedOutOfState_ = false;      // to its monitor, from where the manager kept it full screen
    int movesInState_ = 0;              // moves in the full-screen state asked as a pager asks
    bool movesInStateHonoured_ = false; // and the manager put it in place so
};

}
