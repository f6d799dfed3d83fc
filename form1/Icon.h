// The window icon of Form1: a yellow smiley on a transparent ground.
#pragma once

#include "runtime/IconImage.h"

#include <span>

namespace form1 {

// The icon in every size it is drawn in, 32x32 then 16x16. The pictures are data that
// tools/draw-icon.py writes into Icon.cpp.
std::span<const runtime::IconImage> IconPictures();

} // namespace form1
