#include "runtime/kms/ConsoleKeyboardMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <linux/kd.h>
#include <string>

namespace {

using runtime::ConsoleIsUtf8;
using runtime::KeyboardModeToGiveBack;

TEST(ConsoleKeyboardMode, GivesBackAModeAShellCanBeTypedAt)
{
    const struct {
        const char* what;
        int found;
        bool utf8;
        int expected;
    } cases[] = {
        { "Unicode, as found", K_UNICODE, true, K_UNICODE },
        { "translated, as found, even on a UTF-8 console", K_XLATE, true, K_XLATE },
        { "Unicode found on a console that is not UTF-8", K_UNICODE, false, K_UNICODE },
        { "off, left by a program that died: UTF-8 console", K_OFF, true, K_UNICODE },
        { "off, left by a program that died: 8-bit console", K_OFF, false, K_XLATE },
        { "raw scancodes", K_RAW, true, K_UNICODE },
        { "medium raw key codes", K_MEDIUMRAW, false, K_XLATE },
        { "a mode this kernel does not know", 42, true, K_UNICODE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyboardModeToGiveBack(c.found, c.utf8), c.expected);
    }
}

TEST(ConsoleKeyboardMode, ReadsWhetherTheConsoleIsUtf8)
{
    const std::string path = testing::TempDir() + "/default_utf8";
    const struct {
        const char* text;
        bool expected;
    } cases[] = { { "Y\n", true }, { "N\n", false }, { "1\n", true }, { "0\n", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path) << c.text;
        EXPECT_EQ(ConsoleIsUtf8(path.c_str()), c.expected);
    }
    std::remove(path.c_str());
    EXPECT_TRUE(ConsoleIsUtf8(path.c_str())) << "the kernel's own default when the parameter cannot be read";
}

}
