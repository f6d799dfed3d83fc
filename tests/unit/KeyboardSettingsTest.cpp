#include "runtime/kms/KeyboardSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using runtime::KeyboardSettings;
using runtime::ParseKeyboardSettings;

TEST(KeyboardSettings, ReadsTheRuleNamesAsTheShellWouldGiveThem)
{
    const struct {
        const char* what;
        const char* text;
        KeyboardSettings expected;
    } cases[] = {
        { "as Debian's installer writes it",
            "# KEYBOARD CONFIGURATION FILE\n\n# Consult the keyboard(5) manual page.\n\nXKBMODEL=\"pc105\"\n"
            "XKBLAYOUT=\"de\"\nXKBVARIANT=\"nodeadkeys\"\nXKBOPTIONS=\"caps:escape\"\n\nBACKSPACE=\"guess\"\n",
            { "pc105", "de", "nodeadkeys", "caps:escape" } },
        { "bare words, single quotes, export",
            "export XKBLAYOUT=fr\nXKBOPTIONS='grp:alt_shift_toggle,caps:swapescape'\n",
            { "", "fr", "", "grp:alt_shift_toggle,caps:swapescape" } },
        { "two layouts, a trailing comment", "XKBLAYOUT=\"us,ru\" # the second by Alt+Shift\n",
            { "", "us,ru", "", "" } },
        { "commented out, and indented", "#XKBLAYOUT=\"de\"\n   XKBLAYOUT=\"gb\"\n", { "", "gb", "", "" } },
        { "the last assignment wins", "XKBLAYOUT=\"de\"\nXKBLAYOUT=\"fr\"\n", { "", "fr", "", "" } },
        { "CRLF line ends, no newline at the end", "XKBMODEL=pc104\r\nXKBLAYOUT=us", { "pc104", "us", "", "" } },
        { "an escaped quote in double quotes", "XKBVARIANT=\"a\\\"b\"\n", { "", "", "a\"b", "" } },
        { "names that only begin like the keyboard's", "XKBLAYOUTS=\"de\"\nMYXKBLAYOUT=\"fr\"\n", {} },
        { "lines without an assignment", "XKBLAYOUT\n=us\n\"XKBLAYOUT=de\"\n", {} },
        { "an empty file", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseKeyboardSettings(c.text), c.expected);
    }
}

TEST(KeyboardSettings, ComeFromTheFileAndAreEmptyWithoutOne)
{
    const std::string path = testing::TempDir() + "keyboard-settings-test";
    std::ofstream(path) << "XKBLAYOUT=\"de\"\nXKBOPTIONS=\"caps:swapescape\"\n";
    EXPECT_EQ(runtime::ReadKeyboardSettings(path.c_str()), (KeyboardSettings { "", "de", "", "caps:swapescape" }));
    std::remove(path.c_str());
    EXPECT_EQ(runtime::ReadKeyboardSettings(path.c_str()), KeyboardSettings {});
}

}
