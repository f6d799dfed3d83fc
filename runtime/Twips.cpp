#include "runtime/Twips.h"

namespace runtime {

float TwipsPerPixelOf(int widthPixels, int widthMillimetres)
{
    if (widthPixels <= 0 || widthMillimetres <= 0)
        return defaultTwipsPerPixel;
    const float dotsPerInch = static_cast<float>(widthPixels) * 25.4f / static_cast<float>(widthMillimetres);
    if (dotsPerInch < 24 || dotsPerInch > 2400)
        return defaultTwipsPerPixel;
    return twipsPerInch / dotsPerInch;
}

}
