#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// A fill of at least this many bytes is written past the caches with streaming stores, which
// save reading every line in before writing it. A frame this large does not stay in a core's
// caches anyway, and the display server reads it from another core: measured under Xvfb,
// fill and present together are faster this way from 1920x1080 up.
inline constexpr std::size_t streamingFillBytes = std::size_t { 4 } << 20;

// Writes `pixel` to `width` pixels on each of `height` rows, `pitch` pixels apart, from
// `first`; nothing else is touched.
void FillRows(std::uint32_t* first, std::size_t width, std::size_t height, std::size_t pitch, std::uint32_t pixel);

}
