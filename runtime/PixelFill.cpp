#include "runtime/PixelFill.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace runtime {

namespace {

// Sixteen bytes a store instead of the four a plain loop writes (GCC does not vectorise the
// loop at -O2); the few pixels before the first 16-byte boundary and after the last one are
// written one by one.
void FillRun(std::uint32_t* first, std::size_t count, std::uint32_t pixel, bool streaming)
{
#if defined(__SSE2__)
    while (count > 0 && reinterpret_cast<std::uintptr_t>(first) % 16 != 0) {
        *first++ = pixel;
        --count;
    }
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    auto* block = reinterpret_cast<__m128i*>(first);
    const std::size_t blocks = count / 4;
    if (streaming) {
        for (std::size_t i = 0; i < blocks; ++i)
            _mm_stream_si128(block + i, four);
    } else {
        for (std::size_t i = 0; i < blocks; ++i)
            _mm_store_si128(block + i, four);
    }
    first += blocks * 4;
    count -= blocks * 4;
#else
    (void)streaming;
#endif
    std::fill_n(first, count, pixel);
}

}

void FillRows(std::uint32_t* first, std::size_t width, std::size_t height, std::size_t pitch, std::uint32_t pixel)
{
    const bool streaming = width * height * sizeof pixel >= streamingFillBytes;
    if (pitch == width) {
        FillRun(first, width * height, pixel, streaming);
    } else {
        for (std::size_t row = 0; row < height; ++row)
            FillRun(first + row * pitch, width, pixel, streaming);
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered: they must all be done before the frame is shown.
    if (streaming)
        _mm_sfence();
#endif
}

}
