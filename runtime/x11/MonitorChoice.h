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

// The monitor that is the same one as `shown` after the monitors changed: the one of the same
// name, else the one holding the centre of where the window was, else the primary or first.
[[nodiscard]] std::optional<std::size_t> SameMonitorAfterChange(
    std::span<const MonitorArea> monitors, const MonitorArea& shown);

}
