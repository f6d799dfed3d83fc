#include "runtime/kms/FrameBufferFormat.h"
#include "runtime/PixelPack.h"
#include "support/ScreenRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using runtime::DescribeFrameBuffer;
using runtime::FrameBufferLayout;

struct Channels {
    fb_bitfield red, green, blue;
};
constexpr Channels xrgb8888 { { 16, 8, 0 }, { 8, 8, 0 }, { 0, 8, 0 } };
constexpr Channels bgr888 { { 0, 8, 0 }, { 8, 8, 0 }, { 16, 8, 0 } };
constexpr Channels rgb565 { { 11, 5, 0 }, { 5, 6, 0 }, { 0, 5, 0 } };
constexpr Channels xrgb1555 { { 10, 5, 0 }, { 5, 5, 0 }, { 0, 5, 0 } };
constexpr Channels xrgb2101010 { { 20, 10, 0 }, { 10, 10, 0 }, { 0, 10, 0 } };

// A frame-buffer device as the kernel describes it: visible size, virtual size and pan, bits a
// pixel, channels, row length and memory.
struct Device {
    std::uint32_t width, height, bits;
    Channels channels;
    std::uint32_t lineLength;
    std::uint32_t memory;
    std::uint32_t virtualWidth = 0, virtualHeight = 0, xOffset = 0, yOffset = 0;
    std::uint32_t visual = FB_VISUAL_TRUECOLOR;

    [[nodiscard]] fb_var_screeninfo Variable() const
    {
        fb_var_screeninfo variable {};
        variable.xres = width;
        variable.yres = height;
        variable.xres_virtual = virtualWidth ? virtualWidth : width;
        variable.yres_virtual = virtualHeight ? virtualHeight : height;
        variable.xoffset = xOffset;
        variable.yoffset = yOffset;
        variable.bits_per_pixel = bits;
        variable.red = channels.red;
        variable.green = channels.green;
        variable.blue = channels.blue;
        variable.width = variable.height = ~0U; // a firmware frame buffer knows no size
        return variable;
    }
    [[nodiscard]] fb_fix_screeninfo Fixed() const
    {
        fb_fix_screeninfo fixed {};
        fixed.type = FB_TYPE_PACKED_PIXELS;
        fixed.visual = visual;
        fixed.line_length = lineLength;
        fixed.smem_len = memory;
        return fixed;
    }
};

TEST(FrameBufferFormat, DescribesTheVisibleScreenAndItsPixels)
{
    const struct {
        const char* what;
        Device device;
        int bytesPerPixel, pitch;
        std::size_t offset;
        runtime::PixelFormat format;
    } cases[] = {
        { "efifb at 32 bits, rows as wide as the screen", { 1024, 768, 32, xrgb8888, 4096, 4096 * 768 }, 4, 4096, 0,
            { 16, 8, 0, 8, 8, 8 } },
        { "rows padded past the screen's width", { 1023, 767, 32, xrgb8888, 4096, 4096 * 768 }, 4, 4096, 0,
            { 16, 8, 0, 8, 8, 8 } },
        { "24 bits, blue in the high byte", { 800, 600, 24, bgr888, 2400, 2400 * 600 }, 3, 2400, 0,
            { 0, 8, 16, 8, 8, 8 } },
        { "16 bits, 5-6-5", { 1280, 800, 16, rgb565, 2560, 2560 * 800 }, 2, 2560, 0, { 11, 5, 0, 5, 6, 5 } },
        { "15 bits in 16, 1-5-5-5", { 640, 480, 16, xrgb1555, 1280, 1280 * 480 }, 2, 1280, 0, { 10, 5, 0, 5, 5, 5 } },
        { "30 bits in 32, 2-10-10-10", { 1920, 1080, 32, xrgb2101010, 7680, 7680 * 1080 }, 4, 7680, 0,
            { 20, 10, 0, 10, 10, 10 } },
        { "panned to the second half of a double-height buffer",
            { 1024, 768, 32, xrgb8888, 4096, 4096 * 1536, 1024, 1536, 0, 768 }, 4, 4096, 4096 * 768,
            { 16, 8, 0, 8, 8, 8 } },
        { "panned across a wider buffer", { 800, 600, 16, rgb565, 3200, 3200 * 602, 1600, 602, 10, 2 }, 2, 3200,
            2 * 3200 + 10 * 2, { 11, 5, 0, 5, 6, 5 } },
        { "a driver that gives no row length", { 640, 480, 32, xrgb8888, 0, 640 * 4 * 480 }, 4, 2560, 0,
            { 16, 8, 0, 8, 8, 8 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        const auto layout = DescribeFrameBuffer(c.device.Variable(), c.device.Fixed(), whyNot);
        ASSERT_TRUE(layout) << whyNot;
        EXPECT_EQ(layout->width, static_cast<int>(c.device.width));
        EXPECT_EQ(layout->height, static_cast<int>(c.device.height));
        EXPECT_EQ(layout->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(layout->pitch, c.pitch);
        EXPECT_EQ(layout->offset, c.offset);
        EXPECT_LE(layout->memoryBytes, c.device.memory);
        EXPECT_EQ(layout->memoryBytes,
            c.offset + (c.device.height - 1) * static_cast<std::size_t>(c.pitch) + c.device.width * c.bytesPerPixel);
        const runtime::PixelFormat& format = layout->format;
        EXPECT_EQ((std::array { format.redShift, format.greenShift, format.blueShift, format.redBits, format.greenBits,
                      format.blueBits }),
            (std::array { c.format.redShift, c.format.greenShift, c.format.blueShift, c.format.redBits,
                c.format.greenBits, c.format.blueBits }));
    }
}

TEST(FrameBufferFormat, RefusesWhatCannotBeDrawnExactly)
{
    Device palette { 640, 480, 8, { { 0, 8, 0 }, { 0, 8, 0 }, { 0, 8, 0 } }, 640, 640 * 480 };
    palette.visual = FB_VISUAL_PSEUDOCOLOR;
    Device direct { 640, 480, 32, xrgb8888, 2560, 2560 * 480 };
    direct.visual = FB_VISUAL_DIRECTCOLOR;
    const Channels reversed { { 16, 8, 1 }, { 8, 8, 0 }, { 0, 8, 0 } };
    const Channels wide { { 16, 12, 0 }, { 8, 8, 0 }, { 0, 8, 0 } };
    const struct {
        const char* what;
        Device device;
        const char* reason;
    } cases[] = {
        { "a palette", palette, "the frame buffer's pixels are not true colour" },
        { "colours through a ramp of the driver's", direct, "the frame buffer's pixels are not true colour" },
        { "8 bits a pixel in true colour", { 640, 480, 8, { { 5, 3, 0 }, { 2, 3, 0 }, { 0, 2, 0 } }, 640, 640 * 480 },
            "the frame buffer has 8 bits a pixel" },
        { "a channel with its high bit on the right", { 640, 480, 32, reversed, 2560, 2560 * 480 },
            "the frame buffer's colour channels are not ones that can be drawn exactly" },
        { "a channel wider than the program draws", { 640, 480, 32, wide, 2560, 2560 * 480 },
            "the frame buffer's colour channels are not ones that can be drawn exactly" },
        { "a channel past the pixel", { 640, 480, 16, xrgb8888, 1280, 1280 * 480 },
            "the frame buffer's colour channels are not ones that can be drawn exactly" },
        { "rows shorter than the screen", { 640, 480, 32, xrgb8888, 2000, 2560 * 480 },
            "the frame buffer's visible screen is not inside its memory" },
        { "a screen past the end of the memory", { 640, 480, 32, xrgb8888, 2560, 2560 * 479 },
            "the frame buffer's visible screen is not inside its memory" },
        { "panned past the end of the memory", { 640, 480, 32, xrgb8888, 2560, 2560 * 480, 640, 960, 0, 1 },
            "the frame buffer's visible screen is not inside its memory" },
        { "no pixels", { 0, 0, 32, xrgb8888, 0, 0 }, "the frame buffer's visible screen is not inside its memory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        EXPECT_FALSE(DescribeFrameBuffer(c.device.Variable(), c.device.Fixed(), whyNot));
        EXPECT_EQ(whyNot, c.reason);
    }
}

// A channel's level in one device pixel, as the kernel's description defines it, scaled to 0-255.
std::uint8_t ChannelOf(std::uint32_t pixel, const fb_bitfield& channel)
{
    const std::uint32_t top = (1u << channel.length) - 1;
    return static_cast<std::uint8_t>(((pixel >> channel.offset) & top) * 255 / top);
}

// Every screen's colours, drawn in a canvas of the device's format and written into its memory as
// the screen presents it, read back as the device shows them: exact, and nothing written outside
// the visible rows.
TEST(FrameBufferFormat, EveryScreenColourReachesTheDeviceExactly)
{
    const Device devices[] = {
        { 7, 3, 32, xrgb8888, 32, 32 * 3 },
        { 7, 3, 24, bgr888, 24, 24 * 3 },
        { 7, 3, 16, rgb565, 16, 16 * 3 },
        { 7, 3, 16, xrgb1555, 16, 16 * 3 },
        { 7, 3, 32, xrgb2101010, 32, 32 * 3 },
        { 5, 2, 16, rgb565, 16, 16 * 4, 8, 4, 1, 1 },
    };
    std::vector<runtime::Rgb> colours;
    for (const model::RingScreen& screen : model::ring)
        colours.push_back(screen.ground);
    colours.push_back(model::patternInk);
    for (const Device& device : devices) {
        SCOPED_TRACE(std::to_string(device.bits) + " bits, red at " + std::to_string(device.channels.red.offset)
            + ", pitch " + std::to_string(device.lineLength));
        std::string whyNot;
        const auto layout = DescribeFrameBuffer(device.Variable(), device.Fixed(), whyNot);
        ASSERT_TRUE(layout) << whyNot;
        for (const runtime::Rgb colour : colours) {
            std::vector<std::uint32_t> pixels(
                static_cast<std::size_t>(layout->width * layout->height), layout->format.Encode(colour));
            const runtime::Canvas canvas { pixels.data(), layout->width, layout->height, layout->width,
                layout->format };
            constexpr std::uint8_t untouched = 0x5A;
            std::vector<std::uint8_t> memory(device.memory, untouched);
            runtime::PackRows(canvas, memory.data() + layout->offset, layout->pitch, layout->bytesPerPixel);
            for (std::size_t at = 0; at < memory.size(); ++at) {
                const std::size_t fromVisible = at - layout->offset;
                const bool visible = at >= layout->offset && fromVisible / layout->pitch < device.height
                    && fromVisible % layout->pitch < device.width * (device.bits / 8);
                if (!visible) {
                    ASSERT_EQ(memory[at], untouched) << "byte " << at << " is outside the visible screen";
                    continue;
                }
                if ((fromVisible % layout->pitch) % (device.bits / 8) != 0)
                    continue;
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, memory.data() + at, device.bits / 8);
                const runtime::Rgb shown { ChannelOf(pixel, device.channels.red),
                    ChannelOf(pixel, device.channels.green), ChannelOf(pixel, device.channels.blue) };
                ASSERT_EQ(shown, colour) << "at byte " << at;
            }
        }
    }
}

}
