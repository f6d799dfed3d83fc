#include "runtime/x11/WindowKeeper.h"

#include "runtime/PollTimeout.h"

#include <algorithm>

namespace runtime {

namespace {

// A map request the window manager has not answered in this time is made again, so many times
// (a manager busy starting up may lose one; another costs nothing).
constexpr std::chrono::milliseconds mapAskDelay { 250 };
constexpr int mapAskLimit = 20;
// While the focus passes between two other windows, looked at again after this, so many times.
constexpr std::chrono::milliseconds focusCheckDelay { 50 };
constexpr int focusCheckLimit = 20;
// Asks for the full-screen place in a row that the window manager may leave unanswered, and the
// time after which an unanswered ask is followed by the next one.
constexpr int placementAskLimit = 3;
constexpr std::chrono::milliseconds placementCheckDelay { 200 };
// A keyboard grab refused (the manager holds one for a moment, e.g. during a key binding) is
// asked again after this, so many times.
constexpr std::chrono::milliseconds keyboardAskDelay { 100 };
constexpr int keyboardAskLimit = 20;
// Moves asked of a manager that keeps a full-screen window where it is moved as a pager asks,
// and lays it out over its output again when the panels' room changes: so many in a run.
constexpr int moveInStateAskLimit = 20;

bool SamePlace(const MonitorArea& monitor, const WindowRequests::PlacementSeen& seen)
{
    return monitor.x == seen.x && monitor.y == seen.y && monitor.width == seen.width && monitor.height == seen.height;
}

// The window holds all of the monitor and more.
bool Covers(const WindowRequests::PlacementSeen& seen, const MonitorArea& monitor)
{
    return seen.x <= monitor.x && seen.y <= monitor.y && seen.x + seen.width >= monitor.x + monitor.width
        && seen.y + seen.height >= monitor.y + monitor.height && !SamePlace(monitor, seen);
}

}

WindowKeeper::WindowKeeper(
    WindowRequests& requests, const MonitorArea& monitor, std::uint32_t monitorIndex, bool fullScreen, Manager manager)
    : requests_(requests)
    , monitor_(monitor)
    , monitorName_(monitor.name)
    , monitorIndex_(monitorIndex)
    , fullScreen_(fullScreen)
    , manager_(manager)
{
}

void WindowKeeper::FramePut(Clock::time_point now)
{
    if (!showWanted_ || mapRequested_ || destroyed_)
        return;
    RequestMap();
    mapRequested_ = true;
    mapAskDue_ = now + mapAskDelay;
}

void WindowKeeper::WindowMapped(Clock::time_point now)
{
    mapped_ = true;
    mapAskDue_.reset(); // shown: hidden again later is another program's doing
    TakeFocus();
    KeepInPlace(now);
}

void WindowKeeper::WindowUnmapped()
{
    mapped_ = false;
    focused_ = false;
    keyboardHeld_ = false; // a grab ends with the window's being viewable
    keyboardAskDue_.reset();
}

void WindowKeeper::WindowDestroyed()
{
    destroyed_ = true;
    mapped_ = false;
    focused_ = false;
    keyboardHeld_ = false;
    mapAskDue_.reset();
    focusCheckDue_.reset();
    placementCheckDue_.reset();
    keyboardAskDue_.reset();
}

void WindowKeeper::FocusCame(Clock::time_point now)
{
    focused_ = true;
    focusChecks_ = 0;
    focusCheckDue_.reset();
    if (!keyboardHeld_) {
        keyboardAsks_ = 0;
        HoldKeyboard(now);
    }
    // A focused full-screen window is above the panels by EWMH; a panel that asks to stay on top
    // (tint2) is above it under xfwm4 and KWin all the same, but for a window that asks for the
    // above state once mapped (xfwm4 4.18 leaves one that is mapped in the state under the panel).
    if (manager_.present && manager_.panelsStayAbove && fullScreen_ && !aboveHeld_ && !destroyed_) {
        aboveHeld_ = true;
        requests_.AskToStayAbove(true);
    }
}

void WindowKeeper::FocusLeft(Clock::time_point now)
{
    focused_ = false;
    // Given to another window (a click on the other monitor): its keys are its own.
    ReleaseKeyboard();
    // It looks at once whether anyone took it (a key pressed meanwhile would be lost), and again
    // a moment later while the focus is on its way. No manager gives this window the focus back
    // where none runs or the window is not one it manages; and a manager may name no window
    // active before the focus has left this one, then leave the focus with nobody (i3 as a
    // monitor is defined anew: on its own window).
    if (mapped_ && !destroyed_ && !focusCheckDue_)
        TakeFocusIfNobodyHasIt(now);
}

void WindowKeeper::FocusFellBack() { TakeFocus(); }

void WindowKeeper::ActiveWindowChanged(Clock::time_point now) { TakeFocusIfNobodyHasIt(now); }

void WindowKeeper::ButtonPressed()
{
    if (!focused_)
        TakeFocus(); // and the click still counts
}

void WindowKeeper::PlacementChanged(Clock::time_point now) { KeepInPlace(now); }

void WindowKeeper::AnotherWindowStacked(std::uint32_t window, bool overrideRedirect)
{
    // Beside a manager that does not manage it, the window is above the manager's panels, which
    // the manager may restack over it (tint2 raised after `mutter --replace`). A window the user
    // opens stays where the manager puts it, and what no manager handles (a screen locker, a
    // menu) where it put itself.
    if (manager_.besideTheWindow && fullScreen_ && mapped_ && !destroyed_ && !overrideRedirect
        && requests_.IsPanel(window))
        // Just above it, not to the top: a compositor that tracks the stacking order by the
        // sibling a restack names (marco) drew a frame without the window when it named one the
        // compositor did not know.
        requests_.RaiseAbove(window);
}

void WindowKeeper::MonitorsChanged(
    std::span<const MonitorArea> monitors, int screenWidth, int screenHeight, Clock::time_point now)
{
    if (destroyed_ || !fullScreen_)
        return;
    const auto same = SameMonitorAfterChange(monitors, monitorName_, monitor_, screenWidth, screenHeight);
    if (!same)
        return; // its monitor is gone for now: the window waits where it is
    monitorIndex_ = static_cast<std::uint32_t>(*same);
    if (monitors[*same] == monitor_)
        return;
    monitor_ = monitors[*same];
    placementAsks_ = 0;
    placementCheckDue_.reset();
    // Moved there itself, and a manager asked to: it may move a full-screen window by itself
    // too, or take the request.
    if (placedByItself_)
        PlaceItself();
    else if (movesInStateHonoured_)
        AskToBeMovedInTheState();
    else
        requests_.PlaceAt(monitor_);
    if (!mapped_)
        return;
    AskForMonitor();
    // A manager that ignores the request sends nothing: looked at again all the same.
    placementCheckDue_ = now + placementCheckDelay;
}

void WindowKeeper::ManagerChanged(Manager manager)
{
    if (manager.present != manager_.present) {
        placementAsks_ = 0;
        placedByItself_ = false;
        movedOutOfState_ = false;
        movesInStateHonoured_ = false;
        movesInState_ = 0;
    }
    manager_ = manager;
}

void WindowKeeper::RunDueChecks(Clock::time_point now)
{
    if (mapAskDue_ && *mapAskDue_ <= now) {
        mapAskDue_.reset();
        if (!mapped_ && !destroyed_ && mapAsks_ < mapAskLimit) {
            ++mapAsks_;
            RequestMap();
            mapAskDue_ = now + mapAskDelay;
        }
    }
    if (focusCheckDue_ && *focusCheckDue_ <= now) {
        focusCheckDue_.reset();
        TakeFocusIfNobodyHasIt(now);
    }
    if (placementCheckDue_ && *placementCheckDue_ <= now) {
        placementCheckDue_.reset();
        KeepInPlace(now);
    }
    if (keyboardAskDue_ && *keyboardAskDue_ <= now) {
        keyboardAskDue_.reset();
        HoldKeyboard(now);
    }
}

int WindowKeeper::MillisecondsToNextCheck(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    for (const auto& due : { mapAskDue_, focusCheckDue_, placementCheckDue_, keyboardAskDue_ })
        if (due && (!next || *due < *next))
            next = due;
    return next ? PollTimeout(*next, now) : -1;
}

void WindowKeeper::RequestMap()
{
    requests_.Map();
    if (fullScreen_ && manager_.present && manager_.laysOutAnewAtOnce) {
        requests_.AskForFullScreen(false);
        requests_.AskForFullScreen(true);
    }
}

void WindowKeeper::TakeFocus()
{
    if (mapped_ && !destroyed_)
        requests_.TakeFocus();
}

void WindowKeeper::HoldKeyboard(Clock::time_point now)
{
    if (!manager_.besideTheWindow || !mapped_ || destroyed_ || !focused_ || keyboardHeld_)
        return;
    keyboardHeld_ = requests_.HoldKeyboard();
    if (!keyboardHeld_ && keyboardAsks_ < keyboardAskLimit) {
        ++keyboardAsks_;
        keyboardAskDue_ = now + keyboardAskDelay;
    }
}

void WindowKeeper::ReleaseKeyboard()
{
    keyboardAskDue_.reset();
    if (!keyboardHeld_)
        return;
    keyboardHeld_ = false;
    requests_.ReleaseKeyboard();
}

void WindowKeeper::TakeFocusIfNobodyHasIt(Clock::time_point now)
{
    if (!mapped_ || destroyed_ || focused_)
        return;
    // The manager names no active window while the focus passes from one window to another,
    // too: only a focus that nobody holds is taken, or two such programs would take it in turn.
    const WindowRequests::FocusSeen seen = requests_.ReadFocus();
    // Still named active, by a manager that has not taken in the focus's going yet: looked at
    // again below while the focus is on a window.
    if (seen.someoneActive && !seen.thisWindowActive) {
        // The manager made another window active (Alt+Tab, a click): that one is not kept under
        // this one; the above state comes back with the focus. Nothing more to look at.
        focusCheckDue_.reset();
        if (manager_.present && aboveHeld_) {
            aboveHeld_ = false;
            requests_.AskToStayAbove(false);
        }
        return;
    }
    if (!seen.heldByAWindow)
        TakeFocus();
    else if (focusChecks_ < focusCheckLimit) { // on its way somewhere, or left on a window that goes
        ++focusChecks_;
        focusCheckDue_ = now + focusCheckDelay;
    }
}

void WindowKeeper::KeepInPlace(Clock::time_point now)
{
    if (!mapped_ || destroyed_ || !fullScreen_)
        return;
    const auto seen = requests_.ReadPlacement();
    if (!seen)
        return;
    if (manager_.present && movedOutOfState_ && !seen->fullScreenState && SamePlace(monitor_, *seen)) {
        // The manager had it full screen elsewhere, and lets it be on its monitor out of the
        // state (xfwm4 4.16 with two RandR monitors on one output makes a full-screen window
        // full screen on the first, whatever is asked): it stays there, placed by itself.
        if (!placedByItself_) {
            placedByItself_ = true;
            StayAboveAgain();
        }
    }
    const bool managed = manager_.present && !placedByItself_;
    const bool inPlace = SamePlace(monitor_, *seen)
        || (managed && manager_.xwayland && seen->fullScreenState && Covers(*seen, monitor_));
    const bool stateHeld = !managed || seen->fullScreenState;
    if (inPlace && stateHeld) {
        if (managed && movesInState_ > 0)
            movesInStateHonoured_ = true;
        placementAsks_ = 0;
        placementCheckDue_.reset();
        return;
    }
    // What the manager does about an ask comes as events of its own: the next ask waits for
    // them, and for the check that follows the ask.
    if (placementCheckDue_ && now < *placementCheckDue_)
        return;
    // Full screen over more than its monitor once the monitor was named, or asked in vain.
    const bool overMore
        = seen->fullScreenState && (placementAsks_ > 0 || movesInStateHonoured_) && Covers(*seen, monitor_);
    // A manager that lays full-screen windows out by its own outputs cannot be asked for a
    // monitor that is part of an output (RandR monitors on one output, under KWin, which covers
    // them all). KWin keeps the state of a full-screen window moved and sized as a pager asks,
    // though, and keeps that one above its panels; it lays it out over the output again when the
    // room the panels leave changes (tint2 starting again), and is asked again then.
    if (managed && overMore && (movesInState_ == 0 || movesInStateHonoured_) && movesInState_ < moveInStateAskLimit) {
        ++placementAsks_;
        placementCheckDue_ = now + placementCheckDelay;
        AskToBeMovedInTheState();
        return;
    }
    if (managed && overMore) {
        // Where the manager does not place it so, the window leaves the state and is placed as
        // a borderless window of the monitor's size.
        placedByItself_ = true;
        placementAsks_ = 0;
        requests_.AskForFullScreen(false);
        StayAboveAgain();
        KeepInPlace(now);
        return;
    }
    // Elsewhere (a tiling manager that moved the window's workspace to another monitor), it
    // stays full screen where the manager keeps it.
    if (placementAsks_ >= placementAskLimit)
        return;
    ++placementAsks_;
    placementCheckDue_ = now + placementCheckDelay;
    if (!managed) {
        PlaceItself();
        return;
    }
    if (!stateHeld) {
        if (!inPlace) // moved back first: a manager lays a full-screen window out where it is
            requests_.PlaceAt(monitor_);
        requests_.AskForFullScreen(true);
        AskForMonitor();
        return;
    }
    if (movesInStateHonoured_ && movesInState_ < moveInStateAskLimit) {
        AskToBeMovedInTheState();
        return;
    }
    // The manager holds the state but has the window elsewhere. It may still be laying it
    // out: the first ask names the monitor, where it can be named, and looks again. After
    // that the state is taken off and given again, which has a manager lay the window out
    // anew (awesome 4.3 leaves it under a bar that came after it, or on another monitor): in
    // one batch where the manager takes that as one change.
    if (placementAsks_ > 1 && manager_.laysOutAnewAtOnce) {
        requests_.AskForFullScreen(false);
        requests_.PlaceAt(monitor_);
        requests_.AskForFullScreen(true);
        return;
    }
    if (placementAsks_ > 1) {
        // Moved to the monitor while out of the state, which a manager takes for a window not
        // full screen; the state comes back with the next ask, on the monitor it is then on.
        requests_.AskForFullScreen(false);
        requests_.PlaceAt(monitor_);
        movedOutOfState_ = true;
        return;
    }
    AskForMonitor();
}

void WindowKeeper::StayAboveAgain()
{
    // Out of the full-screen state, the window is an ordinary one of the manager's, under the
    // panels but for the above state, which xfwm4 dropped while it was full screen: asked anew
    // (off first, as xfwm4 takes an ask for a state it thinks held for nothing).
    if (!manager_.present || !manager_.panelsStayAbove)
        return;
    if (aboveHeld_)
        requests_.AskToStayAbove(false);
    requests_.AskToStayAbove(true);
    aboveHeld_ = true;
}

void WindowKeeper::AskToBeMovedInTheState()
{
    ++movesInState_;
    requests_.AskToBePlacedAt(monitor_);
}

void WindowKeeper::PlaceItself()
{
    if (manager_.present)
        requests_.AskToBePlacedAt(monitor_);
    else
        requests_.PlaceAt(monitor_);
}

void WindowKeeper::AskForMonitor()
{
    if (manager_.present && manager_.fullscreenMonitors && !placedByItself_)
        requests_.AskForFullScreenMonitor(monitorIndex_);
}

}
