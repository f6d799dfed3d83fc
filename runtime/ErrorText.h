#pragma once

#include <string>
#include <string_view>

namespace runtime {

// The one wording of a lack of memory, whichever host or library runs short.
inline constexpr std::string_view outOfMemory = "out of memory";

// An errno value the way the one error line puts it: "too many open files", and ENOMEM as
// outOfMemory.
[[nodiscard]] std::string ErrnoText(int error);

// `text` cut to at most about `limit` bytes (at a character's start, "..." marking the cut), with
// control characters written as \n, \t or \xNN, so that a value the user set stays one short line.
[[nodiscard]] std::string Shortened(std::string_view text, std::size_t limit);

// A setting as the user set it, for an error line: "DISPLAY=:1", its value shortened.
[[nodiscard]] std::string Setting(std::string_view name, std::string_view value);

}
