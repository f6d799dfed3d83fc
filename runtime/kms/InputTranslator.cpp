#include "runtime/kms/InputTranslator.h"

#include "runtime/xkb/EvdevButton.h"

#include <algorithm>
#include <linux/input.h>

namespace runtime {

namespace {

// Keyboard keys; the BTN_ codes between them are buttons of mice, pads and joysticks.
bool IsKeyboardKey(std::uint16_t code) { return code < BTN_MISC || (code >= KEY_OK && code < BTN_DPAD_UP); }

}

void InputTranslator::SetScreenSize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    x_ = static_cast<float>(width_ / 2);
    y_ = static_cast<float>(height_ / 2);
}

void InputTranslator::MoveBy(std::int32_t dx, std::int32_t dy)
{
    x_ = std::clamp(x_ + static_cast<float>(dx), 0.0f, static_cast<float>(std::max(width_ - 1, 0)));
    y_ = std::clamp(y_ + static_cast<float>(dy), 0.0f, static_cast<float>(std::max(height_ - 1, 0)));
}

void InputTranslator::MoveTo(float& coordinate, std::int32_t value, const AxisRange& range, int size)
{
    if (range.maximum <= range.minimum || size <= 0)
        return;
    const double fraction
        = (static_cast<double>(value) - range.minimum) / (static_cast<double>(range.maximum) - range.minimum);
    coordinate = static_cast<float>(std::clamp(static_cast<int>(fraction * (size - 1) + 0.5), 0, size - 1));
}

InputAction InputTranslator::Translate(
    std::uint16_t type, std::uint16_t code, std::int32_t value, const PointerAxes& axes)
{
    if (type == EV_REL) {
        if (code == REL_X)
            MoveBy(value, 0);
        else if (code == REL_Y)
            MoveBy(0, value);
        return {};
    }
    if (type == EV_ABS) {
        if (code == ABS_X)
            MoveTo(x_, value, axes.x, width_);
        else if (code == ABS_Y)
            MoveTo(y_, value, axes.y, height_);
        return {};
    }
    if (type != EV_KEY)
        return {};
    if (const std::int16_t button = ButtonOfEvdevCode(code)) {
        if (value == 2)
            return {};
        const std::int16_t shift = keys_.ShiftState();
        return { .kind = InputAction::Kind::Deliver,
            .event = value ? Event::MouseDown(button, shift, x_, y_) : Event::MouseUp(button, shift, x_, y_) };
    }
    if (!IsKeyboardKey(code))
        return {};
    const KeyOutcome outcome = keys_.Key(code, value);
    switch (outcome.kind) {
    case KeyOutcome::Kind::KeyDown:
        return { .kind = InputAction::Kind::Deliver, .event = Event::KeyDown(outcome.keyCode, outcome.shift) };
    case KeyOutcome::Kind::SwitchTerminal:
        return { .kind = InputAction::Kind::SwitchTerminal, .event = {}, .terminal = outcome.terminal };
    case KeyOutcome::Kind::None:
        break;
    }
    return {};
}

}
