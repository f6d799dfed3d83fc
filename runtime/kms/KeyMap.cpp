#include "runtime/kms/KeyMap.h"

#include "runtime/Event.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace runtime {

namespace {

// evdev key codes are XKB key codes less 8, by the evdev rules every Linux layout uses.
constexpr xkb_keycode_t evdevOffset = 8;

void Quiet(xkb_context*, xkb_log_level, const char*, va_list) { }

std::int16_t VirtualKeyCode(xkb_keysym_t sym)
{
    sym = xkb_keysym_to_upper(sym);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z)
        return static_cast<std::int16_t>('A' + (sym - XKB_KEY_A));
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9)
        return static_cast<std::int16_t>('0' + (sym - XKB_KEY_0));
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
        return static_cast<std::int16_t>(112 + (sym - XKB_KEY_F1));
    switch (sym) {
    case XKB_KEY_BackSpace:
        return 8;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        return 9;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return 13;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return 16;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return 17;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return 18;
    case XKB_KEY_Pause:
        return 19;
    case XKB_KEY_Caps_Lock:
        return 20;
    case XKB_KEY_Escape:
        return 27;
    case XKB_KEY_space:
        return 32;
    case XKB_KEY_Prior:
        return 33;
    case XKB_KEY_Next:
        return 34;
    case XKB_KEY_End:
        return 35;
    case XKB_KEY_Home:
        return 36;
    case XKB_KEY_Left:
        return 37;
    case XKB_KEY_Up:
        return 38;
    case XKB_KEY_Right:
        return 39;
    case XKB_KEY_Down:
        return 40;
    case XKB_KEY_Print:
        return 44;
    case XKB_KEY_Insert:
        return 45;
    case XKB_KEY_Delete:
        return 46;
    case XKB_KEY_Super_L:
        return 91;
    case XKB_KEY_Super_R:
        return 92;
    case XKB_KEY_Menu:
        return 93;
    default:
        return 0;
    }
}

const char* NameOrDefault(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

}

KeyMap::KeyMap(const KeyboardSettings& settings)
{
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_)
        return;
    xkb_context_set_log_fn(context_, Quiet);
    const xkb_rule_names names { .rules = nullptr,
        .model = NameOrDefault(settings.model),
        .layout = NameOrDefault(settings.layout),
        .variant = NameOrDefault(settings.variant),
        .options = NameOrDefault(settings.options) };
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap_)
        keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_)
        state_ = xkb_state_new(keymap_);
    if (!state_) {
        xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
}

KeyMap::~KeyMap()
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

KeyOutcome KeyMap::Key(std::uint16_t evdevCode, std::int32_t value)
{
    if (!state_) {
        if (value == 0)
            return {};
        if (evdevCode == KEY_ESC)
            return { .kind = KeyOutcome::Kind::KeyDown, .keyCode = 27 };
        if (evdevCode == KEY_SPACE)
            return { .kind = KeyOutcome::Kind::KeyDown, .keyCode = 32 };
        return {};
    }
    const xkb_keycode_t code = evdevCode + evdevOffset;
    if (value == 0) {
        xkb_state_update_key(state_, code, XKB_KEY_UP);
        return {};
    }
    if (value != 1 && !xkb_keymap_key_repeats(keymap_, code))
        return {};
    // A press means what it means with the modifiers held before it.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
    const std::int16_t shift = ShiftState();
    if (value == 1)
        xkb_state_update_key(state_, code, XKB_KEY_DOWN);
    if (sym >= XKB_KEY_XF86Switch_VT_1 && sym <= XKB_KEY_XF86Switch_VT_12)
        return value == 1 ? KeyOutcome { .kind = KeyOutcome::Kind::SwitchTerminal,
            .terminal = static_cast<int>(sym - XKB_KEY_XF86Switch_VT_1) + 1 }
                          : KeyOutcome {};
    if (const std::int16_t keyCode = VirtualKeyCode(sym))
        return { .kind = KeyOutcome::Kind::KeyDown, .keyCode = keyCode, .shift = shift };
    return {};
}

std::int16_t KeyMap::ShiftState() const
{
    if (!state_)
        return 0;
    std::int16_t shift = 0;
    if (xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= shiftMask;
    if (xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= ctrlMask;
    if (xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0)
        shift |= altMask;
    return shift;
}

void KeyMap::ReleaseAll()
{
    if (!keymap_)
        return;
    xkb_state_unref(state_);
    state_ = xkb_state_new(keymap_);
}

}
