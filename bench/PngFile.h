#pragma once
// Writes a screen read back from the X server as a PNG file (8-bit RGB), for an image viewer
// to show the very same pixels.

#include "harness/ScreenImage.h"

#include <string>

namespace bench {

// Throws std::runtime_error if the file cannot be written.
void WritePng(const window_test::ScreenImage& image, const std::string& path);

}
