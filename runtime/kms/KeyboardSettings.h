#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// The console's keyboard as the system describes it (Debian's /etc/default/keyboard):
// the XKB rule names. An empty name leaves xkbcommon's default in its place.
struct KeyboardSettings {
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    bool operator==(const KeyboardSettings&) const = default;
};

// Reads the shell-style assignments of such a file (XKBMODEL="pc105", ...); anything else in it
// is ignored, and a name it does not set stays empty.
[[nodiscard]] KeyboardSettings ParseKeyboardSettings(std::string_view text);

// The system's settings; all empty when the file cannot be read.
[[nodiscard]] KeyboardSettings ReadKeyboardSettings(const char* path = "/etc/default/keyboard");

}
