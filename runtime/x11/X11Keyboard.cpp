#include "runtime/x11/X11Keyboard.h"

#include "runtime/xkb/KeysymKeyCode.h"

#include "runtime/x11/XcbXkb.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <cstring>

namespace runtime {

std::unique_ptr<X11Keyboard> X11Keyboard::Start(xcb_connection_t* connection)
{
    std::uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return nullptr;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    xkb_context* context = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context)
        return nullptr;
    // A keymap the server cannot give is the program's to report, in its own line.
    xkb_context_set_log_fn(context, [](xkb_context*, xkb_log_level, const char*, va_list) {});

    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
        | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
        | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    xcb_xkb_select_events_aux(
        connection, static_cast<xcb_xkb_device_spec_t>(device), events, 0, 0, mapParts, mapParts, &details);

    std::unique_ptr<X11Keyboard> keyboard(new X11Keyboard(connection, firstEvent, device, context));
    keyboard->Load();
    if (!keyboard->state_)
        return nullptr;
    return keyboard;
}

X11Keyboard::X11Keyboard(
    xcb_connection_t* connection, std::uint8_t firstEvent, std::int32_t device, xkb_context* context)
    : connection_(connection)
    , firstEvent_(firstEvent)
    , device_(device)
    , context_(context)
{
}

X11Keyboard::~X11Keyboard()
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void X11Keyboard::Load()
{
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return; // the keymap in use stays
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

X11Keyboard::Key X11Keyboard::KeyOf(xcb_keycode_t keycode, std::uint16_t state)
{
    // The event carries the modifiers and the group as they were at the press, which is
    // what the key typed, however far the program is behind the keyboard.
    const xkb_layout_index_t group = (state >> 13) & 3u;
    xkb_state_update_mask(state_, state & 0xFFu, 0, 0, 0, 0, group);
    return { KeyCodeOfKey(state_, keycode), ShiftStateOf(state_) };
}

bool X11Keyboard::Handle(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7F) != firstEvent_)
        return false;
    // Every XKB event shares one event code; the kind of each is in its xkbType.
    union XkbEvent {
        xcb_generic_event_t generic;
        xcb_xkb_new_keyboard_notify_event_t newKeyboard;
        xcb_xkb_map_notify_event_t map;
        struct {
            std::uint8_t response_type;
            std::uint8_t xkbType;
        } any;
    };
    XkbEvent xkb;
    static_assert(sizeof xkb >= sizeof(xcb_generic_event_t));
    std::memcpy(&xkb, &event, sizeof(xcb_generic_event_t));
    if (xkb.any.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkb.any.xkbType == XCB_XKB_MAP_NOTIFY)
        Load();
    return true;
}

}
