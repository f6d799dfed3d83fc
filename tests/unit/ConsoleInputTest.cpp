// The console's evdev events as the runtime's: keys through the system's keyboard layout, mouse
// buttons where an unseen pointer is, and the keys that switch virtual terminals.

#include "runtime/kms/InputTranslator.h"
#include "runtime/kms/KeyMap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using runtime::Event;
using runtime::InputAction;
using runtime::InputTranslator;
using runtime::KeyboardSettings;
using runtime::KeyMap;
using runtime::PointerAxes;

struct Input {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

constexpr Input Press(std::uint16_t key) { return { EV_KEY, key, 1 }; }
constexpr Input Release(std::uint16_t key) { return { EV_KEY, key, 0 }; }
constexpr Input Repeat(std::uint16_t key) { return { EV_KEY, key, 2 }; }
constexpr Input Move(std::uint16_t axis, std::int32_t by) { return { EV_REL, axis, by }; }
constexpr Input Absolute(std::uint16_t axis, std::int32_t at) { return { EV_ABS, axis, at }; }

// What a run of events gave, in words: "key 27 shift 0", "down 1 at 512,384 shift 0", "switch 2".
std::vector<std::string> Outcomes(
    const KeyboardSettings& settings, const std::vector<Input>& inputs, const PointerAxes& axes = {})
{
    KeyMap keys(settings);
    InputTranslator translator(keys);
    translator.SetScreenSize(1024, 768);
    std::vector<std::string> said;
    for (const Input& input : inputs) {
        const InputAction action = translator.Translate(input.type, input.code, input.value, axes);
        const Event& e = action.event;
        if (action.kind == InputAction::Kind::SwitchTerminal)
            said.push_back("switch " + std::to_string(action.terminal));
        else if (action.kind == InputAction::Kind::None)
            continue;
        else if (e.kind == Event::Kind::KeyDown)
            said.push_back("key " + std::to_string(e.keyCode) + " shift " + std::to_string(e.shift));
        else
            said.push_back(std::string(e.kind == Event::Kind::MouseDown ? "down " : "up ") + std::to_string(e.button)
                + " at " + std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y))
                + " shift " + std::to_string(e.shift));
    }
    return said;
}

const KeyboardSettings us { .model = "pc105", .layout = "us", .variant = "", .options = "" };

TEST(ConsoleInput, KeysMeanWhatTheSystemsLayoutSays)
{
    const KeyboardSettings swapped { .model = "pc105", .layout = "us", .variant = "", .options = "caps:swapescape" };
    const KeyboardSettings german { .model = "pc105", .layout = "de", .variant = "", .options = "" };
    const struct {
        const char* what;
        KeyboardSettings settings;
        std::vector<Input> inputs;
        std::vector<std::string> expected;
    } cases[] = {
        { "Space and Escape, pressed and released", us,
            { Press(KEY_SPACE), Release(KEY_SPACE), Press(KEY_ESC), Release(KEY_ESC) },
            { "key 32 shift 0", "key 27 shift 0" } },
        { "a held Space repeats, a held Shift does not", us,
            { Press(KEY_LEFTSHIFT), Repeat(KEY_LEFTSHIFT), Press(KEY_SPACE), Repeat(KEY_SPACE) },
            { "key 16 shift 0", "key 32 shift 1", "key 32 shift 1" } },
        { "Caps Lock is Escape where the options swap them", swapped, { Press(KEY_CAPSLOCK), Press(KEY_ESC) },
            { "key 27 shift 0", "key 20 shift 0" } },
        { "the German layout's Z", german, { Press(KEY_Y) }, { "key 90 shift 0" } },
        { "a layout xkbcommon does not know: its default, where Space is Space",
            { .model = "", .layout = "no-such-layout", .variant = "", .options = "" }, { Press(KEY_SPACE) },
            { "key 32 shift 0" } },
        { "Ctrl+Alt+F2 switches terminal once, however long held", us,
            { Press(KEY_LEFTCTRL), Press(KEY_LEFTALT), Press(KEY_F2), Repeat(KEY_F2), Release(KEY_F2) },
            { "key 17 shift 0", "key 18 shift 2", "switch 2" } },
        { "F2 alone is a key", us, { Press(KEY_F2) }, { "key 113 shift 0" } },
        { "a released modifier no longer counts", us, { Press(KEY_LEFTCTRL), Release(KEY_LEFTCTRL), Press(KEY_SPACE) },
            { "key 17 shift 0", "key 32 shift 0" } },
        { "keys without a code, and what is not a key", us,
            { Press(KEY_MUTE), { EV_SYN, SYN_REPORT, 0 }, { EV_MSC, MSC_SCAN, 57 }, { EV_LED, LED_CAPSL, 1 } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Outcomes(c.settings, c.inputs), c.expected);
    }
}

TEST(ConsoleInput, ButtonsComeWhereTheUnseenPointerIs)
{
    const PointerAxes tablet { .x = { 0, 32767 }, .y = { 0, 32767 } };
    const struct {
        const char* what;
        std::vector<Input> inputs;
        PointerAxes axes;
        std::vector<std::string> expected;
    } cases[] = {
        { "a click in the middle, where the pointer starts", { Press(BTN_LEFT), Release(BTN_LEFT) }, {},
            { "down 1 at 512,384 shift 0", "up 1 at 512,384 shift 0" } },
        { "right and middle buttons", { Press(BTN_RIGHT), Press(BTN_MIDDLE) }, {},
            { "down 2 at 512,384 shift 0", "down 4 at 512,384 shift 0" } },
        { "moved, and kept on the screen", { Move(REL_X, -10), Move(REL_Y, 5000), Press(BTN_LEFT) }, {},
            { "down 1 at 502,767 shift 0" } },
        { "moved past the top left corner", { Move(REL_X, -5000), Move(REL_Y, -5000), Press(BTN_LEFT) }, {},
            { "down 1 at 0,0 shift 0" } },
        { "an absolute pointer's corners and middle",
            { Absolute(ABS_X, 32767), Absolute(ABS_Y, 0), Press(BTN_LEFT), Absolute(ABS_X, 0), Absolute(ABS_Y, 32767),
                Press(BTN_LEFT), Absolute(ABS_X, 16384), Absolute(ABS_Y, 16384), Press(BTN_LEFT) },
            tablet, { "down 1 at 1023,0 shift 0", "down 1 at 0,767 shift 0", "down 1 at 512,384 shift 0" } },
        { "an absolute axis without a range does not move it", { Absolute(ABS_X, 40), Press(BTN_LEFT) }, {},
            { "down 1 at 512,384 shift 0" } },
        { "a held button does not repeat", { Press(BTN_LEFT), Repeat(BTN_LEFT) }, {}, { "down 1 at 512,384 shift 0" } },
        { "Shift held on the keyboard", { Press(KEY_RIGHTSHIFT), Press(BTN_LEFT) }, {},
            { "key 16 shift 0", "down 1 at 512,384 shift 1" } },
        { "touch, pen and joystick buttons are not mouse buttons",
            { Press(BTN_TOUCH), Press(BTN_TOOL_PEN), Press(BTN_TRIGGER), Press(BTN_SIDE) }, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Outcomes(us, c.inputs, c.axes), c.expected);
    }
}

// Without any keyboard data the program can still be stepped and left.
TEST(ConsoleInput, EscapeAndSpaceWorkWithoutKeyboardData)
{
    const char* saved = std::getenv("XKB_CONFIG_ROOT");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XKB_CONFIG_ROOT", "/nonexistent", 1);
    KeyMap keys(us);
    EXPECT_FALSE(keys.FromLayout());
    const std::vector<std::string> said
        = Outcomes(us, { Press(KEY_SPACE), Release(KEY_SPACE), Press(KEY_ESC), Press(KEY_A), Press(BTN_LEFT) });
    if (before)
        setenv("XKB_CONFIG_ROOT", before->c_str(), 1);
    else
        unsetenv("XKB_CONFIG_ROOT");
    EXPECT_EQ(said, (std::vector<std::string> { "key 32 shift 0", "key 27 shift 0", "down 1 at 512,384 shift 0" }));
}

}
