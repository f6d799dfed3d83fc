#include "runtime/kms/FrameBufferFormat.h"

namespace runtime {

namespace {

bool Fits(const fb_bitfield& channel, std::uint32_t bitsPerPixel)
{
    return channel.length >= 1 && channel.length <= 10 && channel.msb_right == 0
        && channel.offset + channel.length <= bitsPerPixel;
}

}

std::optional<FrameBufferLayout> DescribeFrameBuffer(
    const fb_var_screeninfo& variable, const fb_fix_screeninfo& fixed, std::string& whyNot)
{
    const std::uint32_t bits = variable.bits_per_pixel;
    if (fixed.type != FB_TYPE_PACKED_PIXELS || fixed.visual != FB_VISUAL_TRUECOLOR || variable.nonstd != 0
        || variable.grayscale != 0) {
        whyNot = "the frame buffer's pixels are not true colour";
        return std::nullopt;
    }
    if (bits != 16 && bits != 24 && bits != 32) {
        whyNot = "the frame buffer has " + std::to_string(bits) + " bits a pixel";
        return std::nullopt;
    }
    if (!Fits(variable.red, bits) || !Fits(variable.green, bits) || !Fits(variable.blue, bits)) {
        whyNot = "the frame buffer's colour channels are not ones that can be drawn exactly";
        return std::nullopt;
    }
    const std::uint32_t bytesPerPixel = bits / 8;
    // A driver that leaves the row length out has rows of the virtual width.
    const std::uint64_t pitch
        = fixed.line_length ? fixed.line_length : std::uint64_t { variable.xres_virtual } * bytesPerPixel;
    const std::uint64_t rowBytes = std::uint64_t { variable.xres } * bytesPerPixel;
    const std::uint64_t offset
        = std::uint64_t { variable.yoffset } * pitch + std::uint64_t { variable.xoffset } * bytesPerPixel;
    const std::uint64_t end = variable.yres ? offset + (variable.yres - 1) * pitch + rowBytes : 0;
    if (variable.xres == 0 || variable.yres == 0 || variable.xres > 32768 || variable.yres > 32768 || pitch < rowBytes
        || pitch > 0x7fffffff || (fixed.smem_len && end > fixed.smem_len)) {
        whyNot = "the frame buffer's visible screen is not inside its memory";
        return std::nullopt;
    }
    FrameBufferLayout layout;
    layout.width = static_cast<int>(variable.xres);
    layout.height = static_cast<int>(variable.yres);
    layout.bytesPerPixel = static_cast<int>(bytesPerPixel);
    layout.pitch = static_cast<int>(pitch);
    layout.offset = static_cast<std::size_t>(offset);
    layout.memoryBytes = static_cast<std::size_t>(end);
    layout.format.redShift = static_cast<int>(variable.red.offset);
    layout.format.greenShift = static_cast<int>(variable.green.offset);
    layout.format.blueShift = static_cast<int>(variable.blue.offset);
    layout.format.redBits = static_cast<int>(variable.red.length);
    layout.format.greenBits = static_cast<int>(variable.green.length);
    layout.format.blueBits = static_cast<int>(variable.blue.length);
    return layout;
}

}
