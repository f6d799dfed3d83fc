#include "form1/Form1.h"

#include <cmath>

namespace form1 {

namespace {

std::int32_t RoundHalfToEven(float value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

}

void Form1::DrawGeometryPattern()
{
    using runtime::Single;

    ForeColor(0x00FFFFFF);
    ScaleMode(3);
    DrawWidth(1);
    OriginX = std::int16_t { 0 };
    AreaWidth = ScaleWidth();
    OriginY = std::int16_t { 0 };
    AreaHeight = ScaleHeight();
    CenterX = Single(AreaWidth) / 2.0f;
    CenterY = Single(AreaHeight) / 2.0f;
    BackColor(0x00000000);

    Line(4, { Single(OriginX), Single(CenterY) }, { Single(AreaWidth), Single(CenterY) }, 0);
    Line(4, { Single(CenterX), Single(OriginY) }, { Single(CenterX), Single(AreaHeight) }, 0);
    Line(0x1C, { Single(OriginX), Single(OriginY) }, { Single(AreaWidth) - 1, Single(AreaHeight) - 1 }, 0);

    CircleRadius = RoundHalfToEven(Single(CenterX) > Single(CenterY) ? Single(CenterY) : Single(CenterX));
    Circle(0x100, { Single(CenterX), Single(CenterY) }, static_cast<float>(CircleRadius), 0, 0, 0, 1.0f);
}

}
