#include "runtime/x11/VisualChoice.h"

#include <bit>
#include <optional>

namespace runtime {

namespace {

// The shift of an 8-bit channel mask on a byte boundary.
std::optional<int> ByteShift(std::uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    if (mask == 0 || shift % 8 != 0 || mask >> shift != 0xFFu)
        return std::nullopt;
    return shift;
}

std::optional<ChosenVisual> Exact(const VisualOffer& offer, bool mostSignificantFirst)
{
    if (offer.visualClass != trueColorClass || (offer.depth != 24 && offer.depth != 32) || offer.bitsPerPixel != 32)
        return std::nullopt;
    const auto red = ByteShift(offer.redMask);
    const auto green = ByteShift(offer.greenMask);
    const auto blue = ByteShift(offer.blueMask);
    if (!red || !green || !blue || *red == *green || *green == *blue || *red == *blue)
        return std::nullopt;
    // The canvas holds words in this machine's byte order; a server that reads them in the other
    // order sees each byte mirrored.
    const bool mirrored = mostSignificantFirst != (std::endian::native == std::endian::big);
    const auto place = [mirrored](int shift) { return mirrored ? 24 - shift : shift; };
    return ChosenVisual { offer.id, offer.depth, { place(*red), place(*green), place(*blue) },
        { *red, *green, *blue } };
}

std::string Refusal(const VisualOffer* byDefault)
{
    const std::string tail = " cannot show the test colours exactly; 24 or 32 bits of TrueColor are needed";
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
    if (byDefault && byDefault->depth == 24)
        if (const auto chosen = Exact(*byDefault, imageMostSignificantFirst))
            return *chosen;
    for (const VisualOffer& offer : offers)
        if (offer.depth == 24)
            if (const auto chosen = Exact(offer, imageMostSignificantFirst))
                return *chosen;
    if (byDefault)
        if (const auto chosen = Exact(*byDefault, imageMostSignificantFirst))
            return *chosen;
    return Refusal(byDefault);
}

}
