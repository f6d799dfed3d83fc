#pragma once

#include "runtime/Form.h"
#include "runtime/Variant.h"

#include <cstdint>

namespace form1 {

// The test window: covers the display and steps through the test screens.
class Form1 final : public runtime::Form {
public:
    Form1();

    // State, in the order the window declares it; all empty until Load.
    std::int16_t ScreenIndex = 0; // the screen on show, 1 to 6
    runtime::Variant CenterY;
    runtime::Variant CenterX;
    runtime::Variant OriginX;
    runtime::Variant AreaWidth;
    runtime::Variant OriginY;
    runtime::Variant AreaHeight;
    std::int32_t CircleRadius = 0;

    void AdvanceScreen();
    void ShowScreen();
    void DrawGeometryPattern();
    void RestoreAndQuit();

protected:
    void OnLoad() override;
    void OnClick() override;
    void OnKeyDown(std::int16_t keyCode, std::int16_t shift) override;
    void OnMouseDown(std::int16_t button, std::int16_t shift, float x, float y) override;
};

[[nodiscard]] runtime::DesignedProperties Form1Design();

}
