#pragma once
// Where SDL 2's X11 driver needs help, done through Xlib behind SDL's back.

struct SDL_Window;

namespace runtime {

// Marks a window that is not yet mapped as full-screen in its initial _NET_WM_STATE, the way
// EWMH gives for a window that starts full-screen. False if it is not an X11 window or Xlib
// cannot be reached.
//
// SDL asks for full screen only once the window is mapped, and then polls for up to 100 ms
// until the window moves or changes size: one that already covers the display never does.
[[nodiscard]] bool MarkFullScreenBeforeMapping(SDL_Window* window);

// Lets pass the one X error that SDL's own wake-up message can cause, and hands every other
// to Xlib's handler as before (which ends the process). Call before SDL's video starts.
//
// While SDL waits for events, every event it takes sends a wake-up message to the window
// over a second connection; when the handler of that event destroys the window, the X
// server may carry out the destruction first and answer the message with BadWindow.
void TolerateLateWakeups();

// Ends the program through EndNow when the connection to the X server is lost while it runs,
// with the reason for the program's one line. Xlib's own report takes one or two lines, by the
// way the connection broke, and names no program. Call once SDL's video has started.
void ReportLostConnectionInOneLine();

// Spares Xlib the compose table it parses while SDL opens the input method: thousands of
// lines for a UTF-8 locale, over 10 ms of the start-up, for a program that reads no text.
// A compose file the user has chosen (XCOMPOSEFILE) is left as it is.
void SkipComposeTable();

}
