#pragma once

#include "runtime/Canvas.h"
#include "runtime/Color.h"
#include "runtime/CursorDisplayCount.h"
#include "runtime/DesignedProperties.h"
#include "runtime/Event.h"
#include "runtime/Geometry.h"
#include "runtime/Host.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace runtime {

// A window of the runtime: its properties, drawing methods and events. A program derives
// from it, passes its designed properties and overrides the handlers it cares about.
//
// Every property change and drawing call is taken at once and shows in the next frame: the
// Application presents once the handlers of the events waiting have returned. The figures are
// written into the canvas only then (Render), so that a screen passed over in a burst of input
// costs nothing. (A frame of the BackColor alone is left to the host to present: see
// SolidFrame.) A change that cannot be carried out raises RuntimeError.
class Form {
public:
    explicit Form(DesignedProperties designed);
    virtual ~Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    [[nodiscard]] const DesignedProperties& Designed() const { return designed_; }

    // Properties. Setting BackColor repaints the whole client area and erases every figure.
    void BackColor(ColorValue value);
    [[nodiscard]] ColorValue BackColor() const { return backColor_; }
    void ForeColor(ColorValue value);
    [[nodiscard]] ColorValue ForeColor() const { return foreColor_; }
    void ScaleMode(std::int16_t mode); // 1 twips, 3 pixels
    [[nodiscard]] std::int16_t ScaleMode() const { return scaleMode_; }
    void DrawWidth(std::int16_t width);
    [[nodiscard]] std::int16_t DrawWidth() const { return drawWidth_; }
    [[nodiscard]] float ScaleWidth() const;
    [[nodiscard]] float ScaleHeight() const;
    void MousePointer(std::int16_t pointer); // 0: the default pointer
    [[nodiscard]] std::int16_t MousePointer() const { return mousePointer_; }

    // Drawing, in the current units. Option set 4: a line; 0x1C: the outline of the box
    // with the two corners. Both in ForeColor; the colour argument is not used.
    void Line(std::int32_t optionSet, PointF from, PointF to, ColorValue color);
    // Option set 0x100: the whole outline of the circle in ForeColor. The colour, the
    // angles and the aspect are accepted as the program passes them (0, 0, 0, 1).
    void Circle(std::int32_t optionSet, PointF center, float radius, ColorValue color, float startAngle, float endAngle,
        float aspect);

    void Unload();
    [[noreturn]] void End();

    // The operating system's pointer display count; returns the new count.
    int ShowCursor(bool show);
    [[nodiscard]] int CursorCount() const { return cursor_.Count(); }

    // Used by the Application.
    void Attach(Host& host);
    void RaiseLoad() { OnLoad(); }
    void Dispatch(const Event& event);
    // Whether what the form shows changed since the frame last presented (a frame is owed).
    [[nodiscard]] bool FrameChanged() const { return frameChanged_ && !unloaded_; }
    [[nodiscard]] bool TakeFrameChanged();
    // Writes what the canvas does not show yet: the BackColor's fill and the figures since.
    void Render();
    // A frame of the BackColor alone is not written to the canvas: the host that presents it
    // may fill the screen without it (see Host::PresentSolid). The pixel value of such a
    // frame; empty once a figure is drawn, and then Render writes the whole frame.
    [[nodiscard]] std::optional<std::uint32_t> SolidFrame() const;
    // The canvas as the last Render left it.
    [[nodiscard]] const Canvas& FrameCanvas() const { return canvas_; }
    [[nodiscard]] bool Unloaded() const { return unloaded_; }

protected:
    virtual void OnLoad() { }
    virtual void OnClick() { }
    virtual void OnKeyDown(std::int16_t /*keyCode*/, std::int16_t /*shift*/) { }
    virtual void OnMouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) { }
    virtual void OnMouseUp(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/, float /*y*/) { }

private:
    // A figure drawn since the last BackColor, kept in pixels so that a new canvas
    // (after a resize) shows what the old one showed.
    struct Figure {
        enum class Shape : std::uint8_t { Line, Box, Circle } shape;
        PointF a;
        PointF b;
        std::int64_t radius;
        std::uint32_t pixel;
    };

    [[nodiscard]] Host& AttachedHost(const char* operation) const;
    [[nodiscard]] float ToPixels(float coordinate) const;
    [[nodiscard]] float PixelsToUnits(float pixels) const;
    [[nodiscard]] std::uint32_t ForePixel() const;
    void Add(const Figure& figure);
    void Paint(const Figure& figure);
    void Repaint();
    void CloseByRequest();

    DesignedProperties designed_;
    Host* host_ = nullptr;
    Canvas canvas_;
    ColorValue backColor_;
    Rgb backRgb_;
    ColorValue foreColor_;
    Rgb foreRgb_;
    std::int16_t scaleMode_ = 1;
    std::int16_t drawWidth_ = 1;
    std::int16_t mousePointer_ = 0;
    CursorDisplayCount cursor_;
    std::vector<Figure> figures_;
    std::size_t figuresPainted_ = 0; // of figures_, those the canvas shows
    bool leftPressedOnWindow_ = false;
    bool frameChanged_ = false;
    bool fillPending_ = false;
    bool unloaded_ = false;
};

}
