#include "support/ExpectedScreen.h"

#include <algorithm>
#include <cmath>

namespace model {

namespace {

// The row offset of the first-octant circle point in column offset x, for radius r >= 1
// and x >= 1: the pixel row whose centre lies nearest the circle from inside, i.e. the
// largest y with (y - 1/2)^2 < r^2 - x^2, which is the largest y with y(y - 1) < r^2 - x^2.
std::int64_t CircleRow(std::int64_t r, std::int64_t x)
{
    const std::int64_t n = r * r - x * x;
    auto y = static_cast<std::int64_t>((1 + std::sqrt(1.0 + 4.0 * static_cast<double>(n))) / 2);
    while (y > 0 && y * (y - 1) >= n)
        --y;
    while ((y + 1) * y < n)
        ++y;
    return y;
}

// Half of n, rounded to the nearest whole number, halves to the even one.
std::int64_t HalfToEven(std::int64_t n)
{
    const std::int64_t half = n / 2;
    return n % 2 == 0 || half % 2 == 0 ? half : half + 1;
}

}

ExpectedScreen ExpectedScreen::Solid(runtime::Rgb colour)
{
    ExpectedScreen screen;
    screen.colour_ = colour;
    return screen;
}

ExpectedScreen ExpectedScreen::Pattern(Size drawnFor)
{
    ExpectedScreen screen;
    screen.pattern_ = true;
    screen.colour_ = black;
    screen.drawnFor_ = drawnFor;
    const std::int64_t cx = drawnFor.width / 2;
    const std::int64_t cy = drawnFor.height / 2;
    const std::int64_t r = HalfToEven(std::min(drawnFor.width, drawnFor.height));
    for (std::int64_t x = 0; x <= r; ++x) {
        const std::int64_t y = x == 0 ? r : CircleRow(r, x);
        if (x > y)
            break;
        for (const auto& [dx, dy] : { Point { x, y }, Point { y, x } })
            for (const int sx : { -1, 1 })
                for (const int sy : { -1, 1 })
                    screen.circle_.push_back({ cx + sx * dx, cy + sy * dy });
    }
    std::sort(screen.circle_.begin(), screen.circle_.end(), [](Point a, Point b) { return a.y < b.y; });
    return screen;
}

ExpectedScreen ExpectedScreen::Of(const RingScreen& screen, Size patternDrawnFor)
{
    return screen.pattern ? Pattern(patternDrawnFor) : Solid(screen.ground);
}

std::string ExpectedScreen::Describe() const
{
    if (pattern_)
        return "the pattern drawn for " + std::to_string(drawnFor_.width) + "x" + std::to_string(drawnFor_.height);
    return "solid " + std::to_string(colour_.red) + "," + std::to_string(colour_.green) + ","
        + std::to_string(colour_.blue);
}

void ExpectedScreen::Row(int y, int width, const runtime::PixelFormat& format, std::vector<std::uint32_t>& row) const
{
    row.assign(static_cast<std::size_t>(width), format.Encode(colour_));
    if (!pattern_)
        return;
    const std::uint32_t ink = format.Encode(patternInk);
    const auto set = [&](std::int64_t x) {
        if (x >= 0 && x < width)
            row[static_cast<std::size_t>(x)] = ink;
    };
    const auto span = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t x = std::max<std::int64_t>(from, 0); x <= std::min<std::int64_t>(to, width - 1); ++x)
            row[static_cast<std::size_t>(x)] = ink;
    };
    const std::int64_t w = drawnFor_.width;
    const std::int64_t h = drawnFor_.height;
    // The centre lines run from the area's edge to its far edge, both ends included.
    if (y == h / 2)
        span(0, w);
    if (y >= 0 && y <= h)
        set(w / 2);
    // The frame is the outline of the box from (0, 0) to (w - 1, h - 1).
    if (y == 0 || y == h - 1)
        span(std::min<std::int64_t>(0, w - 1), std::max<std::int64_t>(0, w - 1));
    if (y >= std::min<std::int64_t>(0, h - 1) && y <= std::max<std::int64_t>(0, h - 1)) {
        set(0);
        set(w - 1);
    }
    const auto first
        = std::lower_bound(circle_.begin(), circle_.end(), y, [](Point p, std::int64_t row) { return p.y < row; });
    for (auto point = first; point != circle_.end() && point->y == y; ++point)
        set(point->x);
}

std::optional<std::string> ExpectedScreen::Compare(const runtime::Canvas& canvas) const
{
    if (canvas.width <= 0 || canvas.height <= 0)
        return std::nullopt;
    std::vector<std::uint32_t> row;
    for (int y = 0; y < canvas.height; ++y) {
        Row(y, canvas.width, canvas.format, row);
        const std::uint32_t* actual = canvas.Row(y);
        const auto [expected, seen] = std::mismatch(row.begin(), row.end(), actual);
        if (expected == row.end())
            continue;
        const auto x = expected - row.begin();
        const runtime::Rgb got = canvas.format.Decode(*seen);
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of the " + std::to_string(canvas.width)
            + "x" + std::to_string(canvas.height) + " canvas is " + std::to_string(got.red) + ","
            + std::to_string(got.green) + "," + std::to_string(got.blue) + " (raw " + std::to_string(*seen) + ") where "
            + Describe() + " has " + (*expected == canvas.format.Encode(patternInk) ? "white" : "the ground");
    }
    return std::nullopt;
}

}
