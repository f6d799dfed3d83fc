#include "runtime/wayland/SurfaceLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace runtime::wayland {

namespace {

constexpr int largestSide = 32767;

int Clamped(long long side) { return static_cast<int>(std::clamp<long long>(side, 1, largestSide)); }

bool MatchesWholeScale(int logical, int device, int scale)
{
    return logical == device / scale || logical == (device + scale - 1) / scale;
}

// A compositor without fractional-scale-v1 that scales an output by a fraction says only the
// output's device size and its logical size, which it rounded. The scale is taken to be the
// nearest 120th (the unit fractional-scale-v1 uses) that gives that logical size back.
double ScaleFromSizes(int device, int logical)
{
    const double ratio = static_cast<double>(device) / logical;
    const double nearest = std::round(ratio * 120) / 120;
    const double back = device / nearest;
    const bool consistent = std::abs(back - logical) < 1;
    return consistent && nearest > 0 ? nearest : ratio;
}

// mutter 44 and later scale an output by the nearest fraction that leaves whole logical sizes
// (2560/1704 where 1.5 was asked on 2560x1600) yet tell fractional-scale-v1 clients the scale
// asked for: where the output's device and logical sizes cannot come from the scale preferred,
// the sizes are what the compositor draws at.
bool SizesSayAnotherScale(const OutputFacts& output, double preferred)
{
    return output.logicalWidth > 0 && output.logicalHeight > 0
        && (std::abs(output.deviceWidth / preferred - output.logicalWidth) >= 1
            || std::abs(output.deviceHeight / preferred - output.logicalHeight) >= 1);
}

// The fewest surface units whose device extent, rounded as compositors round it (half away from
// zero), reaches the device size.
int UnitsCovering(int device, double scale)
{
    auto units = static_cast<long long>(std::ceil((device - 0.5) / scale));
    while (units > 1 && std::llround((units - 1) * scale) >= device)
        --units;
    while (std::llround(units * scale) < device)
        ++units;
    return Clamped(units);
}

}

bool CoversOutput(int width, int height, const OutputFacts& output)
{
    // Compositors round a fractional logical size each their own way, and may round the window's
    // size another way than the output's: one unit either side still fills it.
    if (output.logicalWidth > 0 && output.logicalHeight > 0)
        return std::abs(width - output.logicalWidth) <= 1 && std::abs(height - output.logicalHeight) <= 1;
    const int scale = std::max(1, output.scale);
    return MatchesWholeScale(width, output.deviceWidth, scale) && MatchesWholeScale(height, output.deviceHeight, scale);
}

double SurfaceLayout::HorizontalScale() const { return static_cast<double>(bufferWidth) / std::max(1, SurfaceWidth()); }

double SurfaceLayout::VerticalScale() const { return static_cast<double>(bufferHeight) / std::max(1, SurfaceHeight()); }

SurfaceLayout LayOutSurface(const LayoutInput& input)
{
    const OutputFacts* output = input.output ? &*input.output : nullptr;
    if (output && (output->deviceWidth <= 0 || output->deviceHeight <= 0))
        output = nullptr;

    int width = input.configuredWidth;
    int height = input.configuredHeight;
    if (width <= 0 || height <= 0) {
        if (output && output->logicalWidth > 0 && output->logicalHeight > 0) {
            width = output->logicalWidth;
            height = output->logicalHeight;
        } else if (output) {
            const int scale = std::max(1, output->scale);
            width = (output->deviceWidth + scale - 1) / scale;
            height = (output->deviceHeight + scale - 1) / scale;
        } else {
            width = 640;
            height = 480;
        }
    }
    width = Clamped(width);
    height = Clamped(height);
    const bool onOutput = output && CoversOutput(width, height, *output);

    double scale = output ? std::max(1, output->scale) : 1;
    const double preferred = input.preferredScale120 / 120.0;
    if (input.preferredScale120 > 0 && !(onOutput && SizesSayAnotherScale(*output, preferred)))
        scale = preferred;
    else if (onOutput && !MatchesWholeScale(width, output->deviceWidth, output->scale))
        scale = ScaleFromSizes(output->deviceWidth, width);
    scale = std::clamp(scale, 1 / 120.0, 64.0);

    SurfaceLayout layout;
    layout.geometryWidth = width;
    layout.geometryHeight = height;
    const int deviceWidth = onOutput ? output->deviceWidth : Clamped(std::llround(width * scale));
    const int deviceHeight = onOutput ? output->deviceHeight : Clamped(std::llround(height * scale));
    layout.canvasWidth = deviceWidth;
    layout.canvasHeight = deviceHeight;

    const bool whole = std::abs(scale - std::round(scale)) < 1e-9;
    if (whole) {
        // Rounded up to whole surface units: a device size the scale does not divide still has its
        // last row and column covered.
        const int factor = static_cast<int>(std::round(scale));
        layout.bufferScale = factor;
        layout.bufferWidth = Clamped(static_cast<long long>((deviceWidth + factor - 1) / factor) * factor);
        layout.bufferHeight = Clamped(static_cast<long long>((deviceHeight + factor - 1) / factor) * factor);
    } else if (input.viewporter) {
        layout.viewportWidth = std::max(width, UnitsCovering(deviceWidth, scale));
        layout.viewportHeight = std::max(height, UnitsCovering(deviceHeight, scale));
        layout.bufferWidth = Clamped(std::llround(layout.viewportWidth * scale));
        layout.bufferHeight = Clamped(std::llround(layout.viewportHeight * scale));
    } else {
        // Without a viewport the compositor resamples whatever is sent: the next whole scale up
        // loses the least.
        const int factor = static_cast<int>(std::ceil(scale));
        layout.bufferScale = factor;
        layout.bufferWidth = Clamped(static_cast<long long>(width) * factor);
        layout.bufferHeight = Clamped(static_cast<long long>(height) * factor);
        layout.canvasWidth = layout.bufferWidth;
        layout.canvasHeight = layout.bufferHeight;
    }
    layout.canvasWidth = std::min(layout.canvasWidth, layout.bufferWidth);
    layout.canvasHeight = std::min(layout.canvasHeight, layout.bufferHeight);
    return layout;
}

}
