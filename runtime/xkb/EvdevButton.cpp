#include "runtime/xkb/EvdevButton.h"

#include "runtime/Event.h"

#include <linux/input-event-codes.h>

namespace runtime {

std::int16_t ButtonOfEvdevCode(std::uint32_t code)
{
    switch (code) {
    case BTN_LEFT:
        return leftButton;
    case BTN_RIGHT:
        return rightButton;
    case BTN_MIDDLE:
        return middleButton;
    default:
        return 0;
    }
}

}
