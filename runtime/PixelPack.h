#pragma once

#include "runtime/Canvas.h"

namespace runtime {

// Writes the canvas into memory of 2, 3 or 4 bytes a pixel, `destinationPitch` bytes from one
// row to the next: each pixel's low bytes, in the machine's byte order. The canvas holds its
// pixels in the destination's PixelFormat (a 5-6-5 format for 2 bytes a pixel), so nothing is
// lost. Other pixel sizes write nothing.
void PackRows(const Canvas& canvas, void* destination, int destinationPitch, int bytesPerPixel);

}
