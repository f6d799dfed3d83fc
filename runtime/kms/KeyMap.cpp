#include "runtime/kms/KeyMap.h"

#include "runtime/xkb/KeysymKeyCode.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace runtime {

namespace {

// evdev key codes are XKB key codes less 8, by the evdev rules every Linux layout uses.
constexpr xkb_keycode_t evdevOffset = 8;

void Quiet(xkb_context*, xkb_log_level, const char*, va_list) { }

const char* NameOrDefault(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

}

KeyMap::KeyMap(const KeyboardSettings& settings)
{
    // Quiet before the data is looked for: a machine without it is no reason for a word on stderr.
    context_ = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context_)
        return;
    xkb_context_set_log_fn(context_, Quiet);
    xkb_context_include_path_append_default(context_);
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
    if (const std::int16_t keyCode = KeyCodeOfKeysym(sym))
        return { .kind = KeyOutcome::Kind::KeyDown, .keyCode = keyCode, .shift = shift };
    return {};
}

std::int16_t KeyMap::ShiftState() const { return state_ ? ShiftStateOf(state_) : 0; }

void KeyMap::ReleaseAll()
{
    if (!keymap_)
        return;
    xkb_state_unref(state_);
    state_ = xkb_state_new(keymap_);
}

}
