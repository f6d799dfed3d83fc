#include "runtime/x11/VisualChoice.h"

#include <bit>
#include <optional>

namespace runtime {

namespace {

struct Channel {
    int shift;
    int bits;
};

// A channel's place in the pixel: a mask of one run of bits, at most 16 of them.
std::optional<Channel> ChannelOf(std::uint32_t mask)
{
    if (mask == 0)
        return std::nullopt;
    const int shift = std::countr_zero(mask);
    const int bits = std::countr_one(mask >> shift);
    if (mask >> shift >> bits != 0 || bits > 16)
        return std::nullopt;
    return Channel { shift, bits };
}

std::optional<ChosenVisual> Exact(const VisualOffer& offer, bool mostSignificantFirst)
{
    const int bytesPerPixel = offer.bitsPerPixel / 8;
    if (offer.visualClass != trueColorClass || offer.bitsPerPixel % 8 != 0 || bytesPerPixel < 2 || bytesPerPixel > 4)
        return std::nullopt;
    const auto red = ChannelOf(offer.redMask);
    const auto green = ChannelOf(offer.greenMask);
    const auto blue = ChannelOf(offer.blueMask);
    if (!red || !green || !blue || (offer.redMask & offer.greenMask) || (offer.greenMask & offer.blueMask)
        || (offer.redMask & offer.blueMask)
        || (offer.depth < 32 && ((offer.redMask | offer.greenMask | offer.blueMask) >> offer.depth) != 0))
        return std::nullopt;
    const PixelFormat values { red->shift, green->shift, blue->shift, red->bits, green->bits, blue->bits };
    // The frame holds pixels in this machine's byte order. A server that reads them in the other
    // order sees each byte of a 32-bit word mirrored, which only channels of whole bytes survive.
    const bool mirrored = mostSignificantFirst != (std::endian::native == std::endian::big);
    if (!mirrored)
        return ChosenVisual { offer.id, offer.depth, bytesPerPixel, offer.scanlinePad, values, values };
    const bool wholeBytes = bytesPerPixel == 4 && red->bits == 8 && green->bits == 8 && blue->bits == 8
        && red->shift % 8 == 0 && green->shift % 8 == 0 && blue->shift % 8 == 0;
    if (!wholeBytes)
        return std::nullopt;
    const PixelFormat inMemory { 24 - red->shift, 24 - green->shift, 24 - blue->shift };
    return ChosenVisual { offer.id, offer.depth, bytesPerPixel, offer.scanlinePad, inMemory, values };
}

std::string Refusal(const VisualOffer* byDefault)
{
    const std::string tail = " cannot show the test colours exactly; TrueColor of 16 to 32 bits is needed";
    if (!byDefault)
        return "the display's colour format" + tail;
    if (byDefault->visualClass != trueColorClass)
        return std::string(byDefault->visualClass == 5 ? "a DirectColor" : "a colour-mapped") + " display of "
            + std::to_string(byDefault->depth) + " bits" + tail;
    return "a colour depth of " + std::to_string(byDefault->depth) + " bits" + tail;
}

}

std::variant<ChosenVisual, std::string> ChooseVisual(
    std::uint32_t defaultVisual, std::span<const VisualOffer> offers, bool imageMostSignificantFirst)
{
    const VisualOffer* byDefault = nullptr;
    for (const VisualOffer& offer : offers)
        if (offer.id == defaultVisual)
            byDefault = &offer;
    // The screen's colour map is that of its default visual: through a DirectColor or colour-mapped
    // one, no window's pixels are sure to show as their own colours.
    if (byDefault && byDefault->visualClass != trueColorClass)
        return Refusal(byDefault);
    const auto eightBitsEach = [&](const VisualOffer& offer) -> std::optional<ChosenVisual> {
        if (offer.depth != 24)
            return std::nullopt;
        const auto chosen = Exact(offer, imageMostSignificantFirst);
        if (!chosen || chosen->pixelValues.redBits != 8 || chosen->pixelValues.greenBits != 8
            || chosen->pixelValues.blueBits != 8)
            return std::nullopt;
        return chosen;
    };
    if (byDefault)
        if (const auto chosen = eightBitsEach(*byDefault))
            return *chosen;
    for (const VisualOffer& offer : offers)
        if (const auto chosen = eightBitsEach(offer))
            return *chosen;
    if (byDefault)
        if (const auto chosen = Exact(*byDefault, imageMostSignificantFirst))
            return *chosen;
    return Refusal(byDefault);
}

}
