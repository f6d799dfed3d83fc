#include "form1/Icon.h"

#include <array>

namespace form1 {
namespace {

// The pictures are data, written by tools/draw-icon.py.
#include "icon/smiley-16.xpm"
#include "icon/smiley-32.xpm"

constexpr std::array<const char* const*, 2> kPictures { smiley_32_xpm, smiley_16_xpm };

} // namespace

std::span<const char* const* const> IconPictures() { return kPictures; }

} // namespace form1
