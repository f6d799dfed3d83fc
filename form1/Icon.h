// The window icon of Form1: a yellow smiley on a transparent ground, kept as XPM pictures.
#pragma once

#include <span>

namespace form1 {

// The icon in every size it is drawn in (32x32, then 16x16), largest first. Each entry is an
// XPM 3 picture for runtime::DecodeXpm.
std::span<const char* const* const> IconPictures();

} // namespace form1
