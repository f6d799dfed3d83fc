#pragma once

#include "runtime/Canvas.h"
#include "runtime/Geometry.h"

#include <cstdint>

// The pixel rules of the runtime's figures, in one place.
//
// A coordinate c, in pixels, names the pixel column or row floor(c). Figures include
// both of their end points and are clipped to the canvas; a part outside is not drawn
// and drawing never fails. A coordinate that is not a finite number draws nothing.
namespace runtime {

// Every pixel from `from` to `to`, both included: along the longer axis one pixel per
// step, across it the nearest pixel to the exact line, halves away from `from`.
void DrawLine(const Canvas& canvas, PointF from, PointF to, std::uint32_t pixel);

// The one-pixel outline of the box with corners `corner` and `opposite`, corners included.
void DrawBoxOutline(const Canvas& canvas, PointF corner, PointF opposite, std::uint32_t pixel);

// The whole outline of the circle around pixel (floor(center.x), floor(center.y)), by the
// midpoint rule, 8-way symmetric. Radius 0 is the centre pixel alone.
void DrawCircleOutline(const Canvas& canvas, PointF center, std::int64_t radius, std::uint32_t pixel);

}
