#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace runtime {

// How long a display server has to give its first answers as the program starts (the set-up and
// first requests of an X server, a Wayland compositor's first round trip): one that does not
// answer by then is taken to be frozen.
inline constexpr std::chrono::seconds firstAnswerBound { 5 };
inline constexpr std::string_view firstAnswerBoundText = "5 s";

// Keeps why a display tried before the one now being opened could not be had, so that the line
// saying that this one cannot be opened either names everything that was tried, in order.
void NoteUnopenedDisplay(std::string reason);

// "cannot open the display: " and the reasons noted, then `reason`, joined by "; ".
[[nodiscard]] std::string CannotOpenLine(std::string_view reason);

}
