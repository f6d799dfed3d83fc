#include "runtime/PixelPack.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace runtime {

void PackRows(const Canvas& canvas, void* destination, int destinationPitch, int bytesPerPixel)
{
    if (canvas.Empty() || destination == nullptr)
        return;
    auto* row = static_cast<std::uint8_t*>(destination);
    const auto width = static_cast<std::size_t>(canvas.width);
    for (int y = 0; y < canvas.height; ++y, row += destinationPitch) {
        const std::uint32_t* source = canvas.Row(y);
        switch (bytesPerPixel) {
        case 4:
            std::memcpy(row, source, width * 4);
            break;
        case 3:
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = source[x];
                std::uint8_t bytes[3];
                if constexpr (std::endian::native == std::endian::little) {
                    bytes[0] = static_cast<std::uint8_t>(pixel);
                    bytes[1] = static_cast<std::uint8_t>(pixel >> 8);
                    bytes[2] = static_cast<std::uint8_t>(pixel >> 16);
                } else {
                    bytes[0] = static_cast<std::uint8_t>(pixel >> 16);
                    bytes[1] = static_cast<std::uint8_t>(pixel >> 8);
                    bytes[2] = static_cast<std::uint8_t>(pixel);
                }
                std::memcpy(row + 3 * x, bytes, 3);
            }
            break;
        case 2:
            // By memcpy: a row of a device's memory need not start on an even address.
            for (std::size_t x = 0; x < width; ++x) {
                const auto pixel = static_cast<std::uint16_t>(source[x]);
                std::memcpy(row + 2 * x, &pixel, 2);
            }
            break;
        default:
            return;
        }
    }
}

}
