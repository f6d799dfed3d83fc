#include "runtime/Form.h"

#include "runtime/Raster.h"
#include "runtime/RuntimeError.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace runtime {

namespace {

constexpr std::int16_t twips = 1;
constexpr std::int16_t pixels = 3;

constexpr std::int32_t lineOptions = 4;
constexpr std::int32_t boxOutlineOptions = 0x1C;
constexpr std::int32_t circleOptions = 0x100;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

Rgb DecodeOrRaise(const char* property, ColorValue value)
{
    if (const auto rgb = DecodeColorValue(value))
        return *rgb;
    if (value & 0x80000000u)
        throw RuntimeError(property, "system colour " + std::to_string(value & 0x7FFFFFFFu) + " is not defined");
    throw RuntimeError(property, Hex(value) + " is not a colour value");
}

}

Form::Form(DesignedProperties designed)
    : designed_(std::move(designed))
    , backColor_(designed_.backColor)
    , backRgb_(DecodeOrRaise("BackColor", designed_.backColor))
    , foreColor_(designed_.foreColor)
    , foreRgb_(DecodeOrRaise("ForeColor", designed_.foreColor))
{
    // Room for any screenful of figures, so that drawing does not allocate.
    figures_.reserve(16);
}

void Form::Attach(Host& host)
{
    host_ = &host;
    canvas_ = host.CurrentCanvas();
    Repaint();
}

Host& Form::AttachedHost(const char* operation) const
{
    if (!host_)
        throw RuntimeError(operation, "the window has not been built");
    return *host_;
}

void Form::BackColor(ColorValue value)
{
    backRgb_ = DecodeOrRaise("BackColor", value);
    backColor_ = value;
    figures_.clear();
    Repaint();
}

void Form::ForeColor(ColorValue value)
{
    foreRgb_ = DecodeOrRaise("ForeColor", value);
    foreColor_ = value;
}

void Form::ScaleMode(std::int16_t mode)
{
    if (mode != twips && mode != pixels)
        throw RuntimeError("ScaleMode", "mode " + std::to_string(mode) + " is not supported (1 twips, 3 pixels)");
    scaleMode_ = mode;
}

void Form::DrawWidth(std::int16_t width)
{
    if (width != 1)
        throw RuntimeError(
            "DrawWidth", "width " + std::to_string(width) + " is not supported: lines are one pixel wide");
    drawWidth_ = width;
}

float Form::PixelsToUnits(float value) const
{
    return scaleMode_ == pixels ? value : value * AttachedHost("ScaleWidth").TwipsPerPixel();
}

float Form::ToPixels(float coordinate) const
{
    return scaleMode_ == pixels ? coordinate : coordinate / AttachedHost("drawing").TwipsPerPixel();
}

float Form::ScaleWidth() const { return PixelsToUnits(canvas_.Empty() ? 0.0f : static_cast<float>(canvas_.width)); }

float Form::ScaleHeight() const { return PixelsToUnits(canvas_.Empty() ? 0.0f : static_cast<float>(canvas_.height)); }

void Form::MousePointer(std::int16_t pointer)
{
    if (pointer != 0)
        throw RuntimeError("MousePointer", "pointer " + std::to_string(pointer) + " is not supported (0 default)");
    AttachedHost("MousePointer").SetDefaultPointer();
    mousePointer_ = pointer;
}

std::uint32_t Form::ForePixel() const { return canvas_.format.Encode(foreRgb_); }

void Form::Line(std::int32_t optionSet, PointF from, PointF to, ColorValue /*color*/)
{
    Figure::Shape shape;
    if (optionSet == lineOptions)
        shape = Figure::Shape::Line;
    else if (optionSet == boxOutlineOptions)
        shape = Figure::Shape::Box;
    else
        throw RuntimeError("Line", "option set " + Hex(static_cast<std::uint32_t>(optionSet)) + " is not supported");
    const Figure figure { shape, { ToPixels(from.x), ToPixels(from.y) }, { ToPixels(to.x), ToPixels(to.y) }, 0,
        ForePixel() };
    Add(figure);
}

void Form::Circle(std::int32_t optionSet, PointF center, float radius, ColorValue /*color*/, float startAngle,
    float endAngle, float aspect)
{
    if (optionSet != circleOptions)
        throw RuntimeError("Circle", "option set " + Hex(static_cast<std::uint32_t>(optionSet)) + " is not supported");
    if (startAngle != 0 || endAngle != 0 || aspect != 1)
        throw RuntimeError("Circle", "arcs and ellipses are not supported");
    const float radiusInPixels = ToPixels(radius);
    if (!std::isfinite(radiusInPixels) || radiusInPixels < 0)
        throw RuntimeError("Circle", "the radius must be a number of 0 or more");
    // Halves to the even neighbour, as every conversion to a whole number here.
    const auto wholeRadius = static_cast<std::int64_t>(std::nearbyint(std::min(radiusInPixels, 1e12f)));
    const Figure figure { Figure::Shape::Circle, { ToPixels(center.x), ToPixels(center.y) }, {}, wholeRadius,
        ForePixel() };
    Add(figure);
}

void Form::Add(const Figure& figure)
{
    figures_.push_back(figure);
    frameChanged_ = true;
}

void Form::Render()
{
    if (std::exchange(fillPending_, false))
        canvas_.Fill(canvas_.format.Encode(backRgb_));
    for (; figuresPainted_ < figures_.size(); ++figuresPainted_)
        Paint(figures_[figuresPainted_]);
}

void Form::Paint(const Figure& figure)
{
    switch (figure.shape) {
    case Figure::Shape::Line:
        DrawLine(canvas_, figure.a, figure.b, figure.pixel);
        break;
    case Figure::Shape::Box:
        DrawBoxOutline(canvas_, figure.a, figure.b, figure.pixel);
        break;
    case Figure::Shape::Circle:
        DrawCircleOutline(canvas_, figure.a, figure.radius, figure.pixel);
        break;
    }
}

void Form::Repaint()
{
    fillPending_ = true;
    figuresPainted_ = 0;
    frameChanged_ = true;
}

void Form::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    canvas_ = {};
    figures_.clear();
    figuresPainted_ = 0;
    AttachedHost("Unload").DestroyWindow();
}

void Form::End() { throw ProgramEnded {}; }

int Form::ShowCursor(bool show)
{
    const bool wasShown = cursor_.PointerShown();
    const int count = cursor_.Change(show);
    if (cursor_.PointerShown() != wasShown)
        AttachedHost("ShowCursor").SetPointerVisible(cursor_.PointerShown());
    return count;
}

void Form::CloseByRequest()
{
    while (!cursor_.PointerShown())
        ShowCursor(true);
    MousePointer(0);
    Unload();
    End();
}

void Form::Dispatch(const Event& event)
{
    switch (event.kind) {
    case Event::Kind::KeyDown:
        OnKeyDown(event.keyCode, event.shift);
        break;
    case Event::Kind::MouseDown:
        if (event.button == leftButton)
            leftPressedOnWindow_ = true;
        OnMouseDown(event.button, event.shift, PixelsToUnits(event.x), PixelsToUnits(event.y));
        break;
    case Event::Kind::MouseUp:
        OnMouseUp(event.button, event.shift, PixelsToUnits(event.x), PixelsToUnits(event.y));
        if (event.button == leftButton && std::exchange(leftPressedOnWindow_, false))
            OnClick();
        break;
    case Event::Kind::Exposed:
        frameChanged_ = true;
        break;
    case Event::Kind::Resized:
        canvas_ = unloaded_ ? Canvas {} : AttachedHost("resizing").CurrentCanvas();
        Repaint();
        break;
    case Event::Kind::CloseRequested:
        CloseByRequest();
        break;
    case Event::Kind::TouchDown:
    case Event::Kind::TouchMove:
    case Event::Kind::TouchUp:
    case Event::Kind::TouchCancel:
    case Event::Kind::TimerDue:
    case Event::Kind::FrameReady:
        break; // the Application makes mouse events of the first, and presents on the last
    }
}

std::optional<std::uint32_t> Form::SolidFrame() const
{
    if (!fillPending_ || !figures_.empty() || canvas_.Empty())
        return std::nullopt;
    return canvas_.format.Encode(backRgb_);
}

bool Form::TakeFrameChanged() { return std::exchange(frameChanged_, false) && !unloaded_; }

}
