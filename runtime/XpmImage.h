// Decodes XPM 3 pictures given as arrays of C strings, as they appear when an .xpm file is
// included into C++. Supported: the "w h ncolors cpp" header (a hotspot is ignored), colour
// lines whose `c` value is None, #RGB, #RRGGBB (or longer hex) or a few common names, and
// 1 or 2 characters per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

// Pixels row-major, each 0xAARRGGBB with straight alpha: 0 where the picture is None,
// 0xFF elsewhere.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

struct XpmDecodeResult {
    std::optional<Image> image;
    std::string error; // one line saying what is wrong, empty on success
};

// The largest width or height accepted; anything bigger is taken as a broken header.
inline constexpr int kXpmMaxSide = 1024;
inline constexpr int kXpmMaxColors = 1024;

// Reads the header, then exactly as many strings as the header announces, and never more
// characters of a pixel row than the width needs, so a short or broken array yields an
// error rather than a read past its end (a null entry counts as a missing string).
[[nodiscard]] XpmDecodeResult DecodeXpm(const char* const* xpm);

} // namespace runtime
