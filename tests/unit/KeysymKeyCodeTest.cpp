#include "runtime/xkb/KeysymKeyCode.h"
#include "runtime/Event.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace {

// A keymap compiled from the system's keyboard data, as a compositor or the console would give it.
class Keyboard {
public:
    Keyboard(const char* layout, const char* options = "")
    {
        const xkb_rule_names names { "evdev", "pc105", layout, "", options };
        keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap_)
            state_.reset(xkb_state_new(keymap_.get()));
    }
    [[nodiscard]] bool Ready() const { return state_ != nullptr; }

    // Evdev key codes, as the devices send them; xkb's are 8 more.
    void Press(int key) { xkb_state_update_key(state_.get(), key + 8, XKB_KEY_DOWN); }
    void Release(int key) { xkb_state_update_key(state_.get(), key + 8, XKB_KEY_UP); }
    void Tap(int key)
    {
        Press(key);
        Release(key);
    }
    [[nodiscard]] std::int16_t CodeOf(int key) const { return runtime::KeyCodeOfKey(state_.get(), key + 8); }
    [[nodiscard]] std::int16_t Shift() const { return runtime::ShiftStateOf(state_.get()); }

private:
    template <auto release> struct Releaser {
        template <typename T> void operator()(T* object) const { release(object); }
    };
    std::unique_ptr<xkb_context, Releaser<xkb_context_unref>> context_ { xkb_context_new(
        XKB_CONTEXT_NO_ENVIRONMENT_NAMES) };
    std::unique_ptr<xkb_keymap, Releaser<xkb_keymap_unref>> keymap_;
    std::unique_ptr<xkb_state, Releaser<xkb_state_unref>> state_;
};

TEST(KeysOfAKeymap, EscapeAndSpaceAreFoundWhereverTheLayoutPutsThem)
{
    const struct {
        const char* layout;
        const char* options;
        int key;
        std::int16_t expected;
    } cases[] = {
        { "us", "", KEY_ESC, 27 }, { "us", "", KEY_SPACE, 32 }, { "us", "caps:swapescape", KEY_CAPSLOCK, 27 },
        { "us", "caps:swapescape", KEY_ESC, 20 }, { "us", "caps:escape", KEY_CAPSLOCK, 27 },
        { "de", "", KEY_SPACE, 32 }, { "de", "", KEY_Y, 'Z' }, { "fr", "", KEY_A, 'Q' }, { "us", "", KEY_F1, 112 },
        { "us", "", KEY_ENTER, 13 }, { "us", "", KEY_SEMICOLON, 186 }, { "ru", "", KEY_ESC, 27 },
        { "ru", "", KEY_A, 0 }, // a Cyrillic letter: no code of its own, and no Space or Escape
    };
    for (const auto& c : cases) {
        Keyboard keyboard(c.layout, c.options);
        ASSERT_TRUE(keyboard.Ready()) << c.layout;
        EXPECT_EQ(keyboard.CodeOf(c.key), c.expected) << c.layout << " " << c.options << " key " << c.key;
    }
}

TEST(KeysOfAKeymap, ModifiersGiveTheShiftStateAndLeaveTheCode)
{
    Keyboard keyboard("us");
    ASSERT_TRUE(keyboard.Ready());
    EXPECT_EQ(keyboard.Shift(), 0);
    keyboard.Press(KEY_LEFTSHIFT);
    EXPECT_EQ(keyboard.CodeOf(KEY_A), 'A');
    EXPECT_EQ(keyboard.CodeOf(KEY_SPACE), 32);
    EXPECT_EQ(keyboard.CodeOf(KEY_SEMICOLON), 186); // ':' is the same key
    keyboard.Press(KEY_RIGHTCTRL);
    keyboard.Press(KEY_LEFTALT);
    EXPECT_EQ(keyboard.Shift(), runtime::shiftMask | runtime::ctrlMask | runtime::altMask);
    keyboard.Release(KEY_LEFTSHIFT);
    keyboard.Release(KEY_RIGHTCTRL);
    keyboard.Release(KEY_LEFTALT);
    EXPECT_EQ(keyboard.Shift(), 0);
}

TEST(KeysOfAKeymap, TheKeypadFollowsNumLock)
{
    Keyboard keyboard("us");
    ASSERT_TRUE(keyboard.Ready());
    EXPECT_EQ(keyboard.CodeOf(KEY_KP1), 35); // End
    keyboard.Tap(KEY_NUMLOCK);
    EXPECT_EQ(keyboard.CodeOf(KEY_KP1), 97);
    EXPECT_EQ(keyboard.CodeOf(KEY_KPENTER), 13);
}

}
