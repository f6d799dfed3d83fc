#pragma once

#include <cstdint>

namespace runtime::wayland {

// A buffer laid out past the output's last device pixel (a surface rounded up to whole units)
// has columns and rows beyond the canvas. They repeat the canvas's last column and row, so that a
// compositor that samples across the output's edge finds the edge's own colour on both sides.
// `pixels` is the buffer's first row; rows are `pitch` pixels apart, `pitch` >= `bufferWidth`.
void RepeatCanvasEdges(
    std::uint32_t* pixels, int pitch, int canvasWidth, int canvasHeight, int bufferWidth, int bufferHeight);

}
