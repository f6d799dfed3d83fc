#pragma once
// Several monitors on one X screen, as RandR 1.5 lists them (what `xrandr --setmonitor`
// defines and `xrandr --listmonitors` prints): the server's one framebuffer split into parts.

#include "harness/XClient.h"

#include <vector>

namespace window_test {

// Defines one monitor per rectangle, named A, B, C..., the first holding the server's output
// so that no automatic monitor of the whole screen is listed beside them. Returns once the
// server lists exactly these. Throws std::runtime_error if it does not.
void DefineMonitors(XClient& client, const std::vector<Rect>& monitors);

// Deletes the monitor of that name (one of those DefineMonitors made), as `xrandr --delmonitor`
// does, and returns once the server no longer lists it.
void DeleteMonitor(XClient& client, char name);
// Defines a monitor of that name holding no output, as `xrandr --setmonitor NAME geometry none`
// does, and returns once the server lists it.
void AddMonitor(XClient& client, char name, Rect rect);

// The monitors the server lists now, in its order.
[[nodiscard]] std::vector<Rect> ListMonitors(XClient& client);

// The smallest screen that holds every monitor, with its top-left corner at the origin.
[[nodiscard]] ScreenSize Bounds(const std::vector<Rect>& monitors);

} // namespace window_test
