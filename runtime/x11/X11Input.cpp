#include "runtime/x11/X11Input.h"

#include "runtime/Event.h"

#include <xcb/xproto.h>

namespace runtime {

std::int16_t ButtonOfX(std::uint8_t button)
{
    switch (button) {
    case 1:
        return leftButton;
    case 2:
        return middleButton;
    case 3:
        return rightButton;
    default:
        return 0;
    }
}

std::int16_t ShiftOfX(std::uint16_t state)
{
    std::int16_t shift = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        shift |= shiftMask;
    if (state & XCB_MOD_MASK_CONTROL)
        shift |= ctrlMask;
    if (state & XCB_MOD_MASK_1) // Alt on every common keymap
        shift |= altMask;
    return shift;
}

}
