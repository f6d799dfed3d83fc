#pragma once

#include <optional>

namespace runtime::wayland {

// What the compositor has said about one output.
struct OutputFacts {
    int deviceWidth = 0; // the current mode, turned as the output is turned: device pixels
    int deviceHeight = 0;
    int scale = 1;        // wl_output's whole-number scale
    int logicalWidth = 0; // xdg-output's logical size; 0 when the compositor gives none
    int logicalHeight = 0;
    int physicalWidthMm = 0; // 0 when the output does not say

    bool operator==(const OutputFacts&) const = default;
};

struct LayoutInput {
    int configuredWidth = 0; // the toplevel's configured size in surface units; 0 leaves it to the client
    int configuredHeight = 0;
    int preferredScale120 = 0;         // fractional-scale-v1's preferred scale in 120ths; 0 when none came
    std::optional<OutputFacts> output; // the output the window is on, when known
    bool viewporter = false;
};

// How the window's surface is laid out so that each buffer pixel lands on one device pixel and the
// output has no row or column uncovered.
struct SurfaceLayout {
    int canvasWidth = 0; // the device pixels the program draws on
    int canvasHeight = 0;
    int bufferWidth = 0; // at least the canvas; what is beyond it falls off the output's edge
    int bufferHeight = 0;
    int bufferScale = 1;
    int viewportWidth = 0; // the viewport's destination in surface units; 0 when there is none
    int viewportHeight = 0;
    int geometryWidth = 0; // the window geometry: the configured size
    int geometryHeight = 0;

    // The surface's size in surface units: the viewport's destination, or the buffer over its scale.
    [[nodiscard]] int SurfaceWidth() const { return viewportWidth > 0 ? viewportWidth : bufferWidth / bufferScale; }
    [[nodiscard]] int SurfaceHeight() const { return viewportHeight > 0 ? viewportHeight : bufferHeight / bufferScale; }
    // Whether the surface reaches beyond the window geometry, to cover the device pixels of an
    // output whose size the compositor rounded down.
    [[nodiscard]] bool Overhangs() const { return SurfaceWidth() > geometryWidth || SurfaceHeight() > geometryHeight; }

    // Device pixels per surface unit.
    [[nodiscard]] double HorizontalScale() const;
    [[nodiscard]] double VerticalScale() const;

    bool operator==(const SurfaceLayout&) const = default;
};

[[nodiscard]] SurfaceLayout LayOutSurface(const LayoutInput& input);

// Whether a window of this configured size covers the output: the output's logical size to a unit,
// or its device size over its whole-number scale, rounded either way.
[[nodiscard]] bool CoversOutput(int width, int height, const OutputFacts& output);

}
