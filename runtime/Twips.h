#pragma once

namespace runtime {

// A twip is 1/1440 inch. Where a screen says nothing believable about its size, it is taken to
// be a 96 dpi screen, as desktops do.
inline constexpr float twipsPerInch = 1440;
inline constexpr float defaultTwipsPerPixel = twipsPerInch / 96;

// Twips per pixel of a screen widthPixels wide and widthMillimetres across. A width of 0 or
// less (not known) or a density outside 24 to 2400 dpi (a projector's or a wrong EDID's
// figure) gives the default.
[[nodiscard]] float TwipsPerPixelOf(int widthPixels, int widthMillimetres);

}
