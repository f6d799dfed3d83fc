#include "runtime/wayland/BufferEdges.h"

#include <algorithm>
#include <cstddef>

namespace runtime::wayland {

void RepeatCanvasEdges(
    std::uint32_t* pixels, int pitch, int canvasWidth, int canvasHeight, int bufferWidth, int bufferHeight)
{
    if (canvasWidth <= 0 || canvasHeight <= 0 || (canvasWidth >= bufferWidth && canvasHeight >= bufferHeight))
        return;
    const auto row = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; };
    if (bufferWidth > canvasWidth) {
        for (int y = 0; y < canvasHeight; ++y)
            std::fill(row(y) + canvasWidth, row(y) + bufferWidth, row(y)[canvasWidth - 1]);
    }
    for (int y = canvasHeight; y < bufferHeight; ++y)
        std::copy(row(canvasHeight - 1), row(canvasHeight - 1) + bufferWidth, row(y));
}

}
