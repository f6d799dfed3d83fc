#include "runtime/Raster.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace runtime {

namespace {

using Index = std::int64_t;

// Far enough outside any canvas, and small enough that the line arithmetic cannot overflow.
constexpr Index farOutside = Index { 1 } << 29;

std::optional<Index> PixelIndex(float coordinate)
{
    if (!std::isfinite(coordinate))
        return std::nullopt;
    const double floored = std::floor(static_cast<double>(coordinate));
    return static_cast<Index>(std::clamp(floored, static_cast<double>(-farOutside), static_cast<double>(farOutside)));
}

struct Pixel {
    Index x;
    Index y;
};

std::optional<Pixel> PixelAt(PointF point)
{
    const auto x = PixelIndex(point.x);
    const auto y = PixelIndex(point.y);
    if (!x || !y)
        return std::nullopt;
    return Pixel { *x, *y };
}

void Plot(const Canvas& canvas, Index x, Index y, std::uint32_t pixel)
{
    if (canvas.Contains(x, y))
        canvas.Row(static_cast<int>(y))[x] = pixel;
}

void HorizontalSpan(const Canvas& canvas, Index y, Index fromX, Index toX, std::uint32_t pixel)
{
    if (y < 0 || y >= canvas.height)
        return;
    const Index left = std::max<Index>(std::min(fromX, toX), 0);
    const Index right = std::min<Index>(std::max(fromX, toX), canvas.width - 1);
    if (left > right)
        return;
    std::fill_n(canvas.Row(static_cast<int>(y)) + left, right - left + 1, pixel);
}

void VerticalSpan(const Canvas& canvas, Index x, Index fromY, Index toY, std::uint32_t pixel)
{
    if (x < 0 || x >= canvas.width)
        return;
    const Index top = std::max<Index>(std::min(fromY, toY), 0);
    const Index bottom = std::min<Index>(std::max(fromY, toY), canvas.height - 1);
    for (Index y = top; y <= bottom; ++y)
        canvas.Row(static_cast<int>(y))[x] = pixel;
}

// Steps i of a line along its major axis whose major coordinate start + direction * i
// lies in [0, limit).
struct StepRange {
    Index first;
    Index last;
};

StepRange StepsInside(Index start, Index direction, Index steps, Index limit)
{
    if (direction > 0)
        return { std::max<Index>(0, -start), std::min<Index>(steps, limit - 1 - start) };
    return { std::max<Index>(0, start - (limit - 1)), std::min<Index>(steps, start) };
}

}

void DrawLine(const Canvas& canvas, PointF from, PointF to, std::uint32_t pixel)
{
    const auto start = PixelAt(from);
    const auto end = PixelAt(to);
    if (canvas.Empty() || !start || !end)
        return;
    if (start->y == end->y)
        return HorizontalSpan(canvas, start->y, start->x, end->x, pixel);
    if (start->x == end->x)
        return VerticalSpan(canvas, start->x, start->y, end->y, pixel);

    const Index dx = end->x - start->x;
    const Index dy = end->y - start->y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const Index major = alongX ? std::abs(dx) : std::abs(dy);
    const Index minor = alongX ? std::abs(dy) : std::abs(dx);
    const Index majorStart = alongX ? start->x : start->y;
    const Index minorStart = alongX ? start->y : start->x;
    const Index majorDirection = (alongX ? dx : dy) > 0 ? 1 : -1;
    const Index minorDirection = (alongX ? dy : dx) > 0 ? 1 : -1;

    // Only the steps inside the canvas along the major axis are visited, so a line
    // reaching far outside costs no more than one across the canvas.
    const auto range = StepsInside(majorStart, majorDirection, major, alongX ? canvas.width : canvas.height);
    for (Index i = range.first; i <= range.last; ++i) {
        // Nearest minor offset to i * minor / major, halves rounded up (away from the start).
        const Index offset = (2 * i * minor + major) / (2 * major);
        const Index a = majorStart + majorDirection * i;
        const Index b = minorStart + minorDirection * offset;
        if (alongX)
            Plot(canvas, a, b, pixel);
        else
            Plot(canvas, b, a, pixel);
    }
}

void DrawBoxOutline(const Canvas& canvas, PointF corner, PointF opposite, std::uint32_t pixel)
{
    const auto a = PixelAt(corner);
    const auto b = PixelAt(opposite);
    if (canvas.Empty() || !a || !b)
        return;
    HorizontalSpan(canvas, a->y, a->x, b->x, pixel);
    HorizontalSpan(canvas, b->y, a->x, b->x, pixel);
    VerticalSpan(canvas, a->x, a->y, b->y, pixel);
    VerticalSpan(canvas, b->x, a->y, b->y, pixel);
}

void DrawCircleOutline(const Canvas& canvas, PointF center, std::int64_t radius, std::uint32_t pixel)
{
    const auto c = PixelAt(center);
    if (canvas.Empty() || !c || radius < 0)
        return;
    const Index r = std::min<Index>(radius, farOutside);

    const bool missesCanvas = c->x + r < 0 || c->y + r < 0 || c->x - r >= canvas.width || c->y - r >= canvas.height;
    if (missesCanvas)
        return;
    // Every outline pixel lies farther than r - 1 from the centre: a canvas wholly
    // inside that distance shows none of the circle.
    const auto farthestSquared = [&](Index lo, Index hi, Index at) {
        const Index d = std::max(std::abs(lo - at), std::abs(hi - at));
        return d * d;
    };
    if (r > 1
        && farthestSquared(0, canvas.width - 1, c->x) + farthestSquared(0, canvas.height - 1, c->y) < (r - 1) * (r - 1))
        return;

    const auto plotOctants = [&](Index x, Index y) {
        Plot(canvas, c->x + x, c->y + y, pixel);
        Plot(canvas, c->x - x, c->y + y, pixel);
        Plot(canvas, c->x + x, c->y - y, pixel);
        Plot(canvas, c->x - x, c->y - y, pixel);
        Plot(canvas, c->x + y, c->y + x, pixel);
        Plot(canvas, c->x - y, c->y + x, pixel);
        Plot(canvas, c->x + y, c->y - x, pixel);
        Plot(canvas, c->x - y, c->y - x, pixel);
    };

    Index x = 0;
    Index y = r;
    Index decision = 1 - r;
    while (x <= y) {
        plotOctants(x, y);
        ++x;
        if (decision < 0) {
            decision += 2 * x + 1;
        } else {
            --y;
            decision += 2 * (x - y) + 1;
        }
    }
}

}
