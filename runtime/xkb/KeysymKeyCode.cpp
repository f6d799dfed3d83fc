#include "runtime/xkb/KeysymKeyCode.h"

#include "runtime/Event.h"

#include <xkbcommon/xkbcommon.h>

namespace runtime {

namespace {

struct Mapping {
    std::uint32_t keysym;
    std::int16_t keyCode;
};

// The shifted symbols of the US punctuation keys share their key's code, as the key does.
constexpr Mapping mappings[] = {
    { XKB_KEY_BackSpace, 8 },
    { XKB_KEY_Tab, 9 },
    { XKB_KEY_ISO_Left_Tab, 9 },
    { XKB_KEY_KP_Begin, 12 },
    { XKB_KEY_Return, 13 },
    { XKB_KEY_KP_Enter, 13 },
    { XKB_KEY_Shift_L, 16 },
    { XKB_KEY_Shift_R, 16 },
    { XKB_KEY_Control_L, 17 },
    { XKB_KEY_Control_R, 17 },
    { XKB_KEY_Alt_L, 18 },
    { XKB_KEY_Alt_R, 18 },
    { XKB_KEY_ISO_Level3_Shift, 18 },
    { XKB_KEY_Pause, 19 },
    { XKB_KEY_Caps_Lock, 20 },
    { XKB_KEY_Escape, 27 },
    { XKB_KEY_space, 32 },
    { XKB_KEY_KP_Space, 32 },
    { XKB_KEY_Prior, 33 },
    { XKB_KEY_KP_Prior, 33 },
    { XKB_KEY_Next, 34 },
    { XKB_KEY_KP_Next, 34 },
    { XKB_KEY_End, 35 },
    { XKB_KEY_KP_End, 35 },
    { XKB_KEY_Home, 36 },
    { XKB_KEY_KP_Home, 36 },
    { XKB_KEY_Left, 37 },
    { XKB_KEY_KP_Left, 37 },
    { XKB_KEY_Up, 38 },
    { XKB_KEY_KP_Up, 38 },
    { XKB_KEY_Right, 39 },
    { XKB_KEY_KP_Right, 39 },
    { XKB_KEY_Down, 40 },
    { XKB_KEY_KP_Down, 40 },
    { XKB_KEY_Print, 44 },
    { XKB_KEY_Insert, 45 },
    { XKB_KEY_KP_Insert, 45 },
    { XKB_KEY_Delete, 46 },
    { XKB_KEY_KP_Delete, 46 },
    { XKB_KEY_Super_L, 91 },
    { XKB_KEY_Super_R, 92 },
    { XKB_KEY_Menu, 93 },
    { XKB_KEY_KP_Multiply, 106 },
    { XKB_KEY_KP_Add, 107 },
    { XKB_KEY_KP_Separator, 108 },
    { XKB_KEY_KP_Subtract, 109 },
    { XKB_KEY_KP_Decimal, 110 },
    { XKB_KEY_KP_Divide, 111 },
    { XKB_KEY_Num_Lock, 144 },
    { XKB_KEY_Scroll_Lock, 145 },
    { XKB_KEY_semicolon, 186 },
    { XKB_KEY_colon, 186 },
    { XKB_KEY_equal, 187 },
    { XKB_KEY_plus, 187 },
    { XKB_KEY_comma, 188 },
    { XKB_KEY_less, 188 },
    { XKB_KEY_minus, 189 },
    { XKB_KEY_underscore, 189 },
    { XKB_KEY_period, 190 },
    { XKB_KEY_greater, 190 },
    { XKB_KEY_slash, 191 },
    { XKB_KEY_question, 191 },
    { XKB_KEY_grave, 192 },
    { XKB_KEY_asciitilde, 192 },
    { XKB_KEY_bracketleft, 219 },
    { XKB_KEY_braceleft, 219 },
    { XKB_KEY_backslash, 220 },
    { XKB_KEY_bar, 220 },
    { XKB_KEY_bracketright, 221 },
    { XKB_KEY_braceright, 221 },
    { XKB_KEY_apostrophe, 222 },
    { XKB_KEY_quotedbl, 222 },
};

struct Range {
    std::uint32_t first;
    std::uint32_t last;
    int firstCode;
};

constexpr Range ranges[] = {
    { XKB_KEY_a, XKB_KEY_z, 'A' },
    { XKB_KEY_A, XKB_KEY_Z, 'A' },
    { XKB_KEY_0, XKB_KEY_9, '0' },
    { XKB_KEY_KP_0, XKB_KEY_KP_9, 96 },
    { XKB_KEY_F1, XKB_KEY_F24, 112 },
};

}

std::int16_t KeyCodeOfKeysym(std::uint32_t keysym)
{
    for (const Range& range : ranges) {
        if (keysym >= range.first && keysym <= range.last)
            return static_cast<std::int16_t>(range.firstCode + static_cast<int>(keysym - range.first));
    }
    for (const Mapping& mapping : mappings) {
        if (mapping.keysym == keysym)
            return mapping.keyCode;
    }
    return 0;
}

std::int16_t KeyCodeOfKey(xkb_state* state, std::uint32_t xkbKeyCode)
{
    return KeyCodeOfKeysym(xkb_state_key_get_one_sym(state, xkbKeyCode));
}

std::int16_t ShiftStateOf(xkb_state* state)
{
    std::int16_t shift = 0;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= shiftMask;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= ctrlMask;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= altMask;
    return shift;
}

}
