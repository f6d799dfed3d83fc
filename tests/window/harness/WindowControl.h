#pragma once
// What a window manager, another program or the display's settings can do to the program's
// window while it runs, done from the test's own connection, for tests of how it copes.
// None of it needs a window manager to be running.

#include "harness/XClient.h"

#include <optional>
#include <vector>

namespace window_test {

// A plain window of the test's own, mapped above everything else at once; destroyed with this.
class OtherWindow {
public:
    OtherWindow(XClient& client, int x, int y, int width, int height, Rgb colour);
    // An invisible window that can take the keyboard focus and covers no pixel of the screen.
    explicit OtherWindow(XClient& client);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    [[nodiscard]] Window Id() const { return window_; }
    void Unmap();

private:
    Display* display_;
    Window window_;
};

// The program's top-level window (the one titled "Form1"), mapped or not, also inside a window
// manager's frame; nullopt if there is none.
[[nodiscard]] std::optional<Window> FindProgramWindow(XClient& client);
// The first window of that title found from the root down, frames included.
[[nodiscard]] std::optional<Window> FindWindowTitled(XClient& client, const char* title);
// Every window of that title at the top of the tree or in a frame, in the tree's order.
[[nodiscard]] std::vector<Window> FindWindowsTitled(XClient& client, const char* title);
[[nodiscard]] bool IsMapped(XClient& client, Window window);
// Where a window is on the screen, border excluded, whoever its parent is.
[[nodiscard]] Rect PlaceOnScreen(XClient& client, Window window);
// Waits for the program's window to appear.
[[nodiscard]] std::optional<Window> WaitForProgramWindow(XClient& client, milliseconds timeout = patience);

// True if the window's pixels reach the screen only through a compositor: its top-level window
// (the manager's frame, or itself) is redirected, and so can be named as a pixmap.
[[nodiscard]] bool DrawnThroughACompositor(XClient& client, Window window);

void UnmapWindow(XClient& client, Window window);
void MapWindow(XClient& client, Window window);
// Moves and resizes a window the way a window manager does for a full-screen window.
void PlaceWindow(XClient& client, Window window, int x, int y, ScreenSize size);

// Asks the window manager, as a client does with EWMH, to take the full-screen state off a window.
void RemoveFullScreenState(XClient& client, Window window);
// True if the window's _NET_WM_STATE, which a window manager keeps, holds _NET_WM_STATE_FULLSCREEN.
[[nodiscard]] bool HasFullScreenState(XClient& client, Window window);

// Returns once the window manager has handled every request this client sent it before: it
// asks for one more virtual desktop (_NET_NUMBER_OF_DESKTOPS), which a manager handles in turn
// with the others, and waits until the root says so. Throws std::runtime_error if it does not.
void WaitForWindowManager(XClient& client);
// The window a manager names as its own (_NET_SUPPORTING_WM_CHECK), or None.
[[nodiscard]] Window WindowManagerWindow(XClient& client);

void FocusWindow(XClient& client, Window window);
[[nodiscard]] Window FocusedWindow(XClient& client);

// Asks the window to close the way a window manager does when its close button is pressed:
// a WM_DELETE_WINDOW client message. False if the window did not ask for that protocol.
bool AskToClose(XClient& client, Window window);

// Starts key repeat sooner and faster than the default, for all clients of this server.
void SetKeyRepeat(XClient& client, milliseconds delay, milliseconds interval);

// Changes the screen's resolution through RandR, as a display settings tool does: a mode of
// that size (made if the server has none) on the one output, and the screen resized to it.
// The size must fit the framebuffer the server started with. Throws std::runtime_error on failure.
void ChangeResolution(XClient& client, ScreenSize size);
// After another program changed the screen's size (a VNC viewer): returns once the root window
// has that size, which the client then takes for the screen's. Throws std::runtime_error if it
// does not come.
void WaitForScreenSize(XClient& client, ScreenSize size);

} // namespace window_test
