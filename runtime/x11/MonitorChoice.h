#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace runtime {

// One monitor of the X screen, in the root window's pixels.
struct MonitorArea {
    std::uint32_t name = 0; // the monitor's name atom; 0 when it has none (the whole screen)
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int widthMillimetres = 0;
    bool primary = false;

    [[nodiscard]] bool Contains(int pointX, int pointY) const
    {
        return pointX >= x && pointY >= y && pointX - x < width && pointY - y < height;
    }
    friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// The monitor the program is shown on: the one holding the pointer; with the pointer on none
// of them (a gap between monitors, another X screen), the primary, else the first. Monitors
// without pixels do not count. Empty when there is none at all.
[[nodiscard]] std::optional<std::size_t> MonitorUnderPointer(
    std::span<const MonitorArea> monitors, std::optional<std::pair<int, int>> pointer);

// Where the window shown on `shown` goes after the monitors changed, on a root window of that
// size: to the monitor named `name` (the one it started on) wherever it is now, else to the one
// holding the centre of where the window was. Empty when neither is there and that centre is still
// on the screen: the window stays, so that a monitor defined again finds it there. Else the
// primary or first; empty when there is no monitor at all.
[[nodiscard]] std::optional<std::size_t> SameMonitorAfterChange(std::span<const MonitorArea> monitors,
    std::uint32_t name, const MonitorArea& shown, int screenWidth, int screenHeight);

// The screen is a root window of `width` by `height` pixels that was `widthBefore` by
// `heightBefore`. True when its monitors may not have followed: it changed size, and the server
// names the same monitors as before. A nested server resized by its host (Xephyr's window) looks
// at its outputs again only when a client asks it to list them, and until then gives the
// monitors of the old size.
[[nodiscard]] bool MonitorsMayLagBehind(std::span<const MonitorArea> before, int widthBefore, int heightBefore,
    std::span<const MonitorArea> now, int width, int height);

}
