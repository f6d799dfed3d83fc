#pragma once

#include <optional>
#include <string>

namespace runtime {

// Starts SDL's video on a real display: the X server of DISPLAY, the Wayland compositor
// of WAYLAND_DISPLAY, or the console's graphics device, in that order, whatever
// SDL_VIDEODRIVER names. SDL's off-screen drivers are never picked, since a test screen
// nobody can see would look like success.
// Empty on success, otherwise why no display could be opened.
[[nodiscard]] std::optional<std::string> StartVideo();

}
