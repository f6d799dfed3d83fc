#pragma once

#include <string>

// Keeps the desktop's idle timers off the screen through the session bus: the screen saver's
// inhibit (GNOME's proxy, KDE's screen locker, xscreensaver-systemd) and GNOME's session
// manager's idle inhibit. Both are handles on the program's own bus connection, which the bus
// drops when the process ends, however it ends: nothing is written anywhere, nothing to undo.
// The X server's and the compositor's own idle holds are their hosts' business.

namespace runtime::sessionbus {

// Asks for the holds on a thread of its own, and returns at once: the bus may be slow, stuck or
// absent, and nothing waits for it or hears of it. applicationId names the program as its
// desktop entry does (the desktops show it among what keeps the screen on). Call it once, with
// the window shown.
void HoldScreenOn(const std::string& applicationId);

}
