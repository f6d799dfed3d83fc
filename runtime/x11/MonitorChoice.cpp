#include "runtime/x11/MonitorChoice.h"

#include <algorithm>

namespace runtime {

namespace {

bool HasPixels(const MonitorArea& monitor) { return monitor.width > 0 && monitor.height > 0; }

std::optional<std::size_t> PrimaryOrFirst(std::span<const MonitorArea> monitors)
{
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (!HasPixels(monitors[i]))
            continue;
        if (monitors[i].primary)
            return i;
        if (!first)
            first = i;
    }
    return first;
}

std::optional<std::size_t> Holding(std::span<const MonitorArea> monitors, int x, int y)
{
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (HasPixels(monitors[i]) && monitors[i].Contains(x, y))
            return i;
    return std::nullopt;
}

}

std::optional<std::size_t> MonitorUnderPointer(
    std::span<const MonitorArea> monitors, std::optional<std::pair<int, int>> pointer)
{
    if (pointer)
        if (auto holding = Holding(monitors, pointer->first, pointer->second))
            return holding;
    return PrimaryOrFirst(monitors);
}

std::optional<std::size_t> SameMonitorAfterChange(std::span<const MonitorArea> monitors, std::uint32_t name,
    const MonitorArea& shown, int screenWidth, int screenHeight)
{
    if (name != 0)
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].name == name && HasPixels(monitors[i]))
                return i;
    const int centreX = shown.x + shown.width / 2;
    const int centreY = shown.y + shown.height / 2;
    if (auto holding = Holding(monitors, centreX, centreY))
        return holding;
    const MonitorArea screen { .width = screenWidth, .height = screenHeight };
    if (screen.Contains(centreX, centreY))
        return std::nullopt;
    return PrimaryOrFirst(monitors);
}

bool MonitorsMayLagBehind(std::span<const MonitorArea> before, int widthBefore, int heightBefore,
    std::span<const MonitorArea> now, int width, int height)
{
    return (width != widthBefore || height != heightBefore) && std::ranges::equal(before, now);
}

}
