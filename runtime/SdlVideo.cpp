#include "runtime/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

namespace runtime {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool TryDriver(const char* driver)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}

std::optional<std::string> StartVideo()
{
    if (const std::string chosen = Environment("SDL_VIDEODRIVER"); !chosen.empty()) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return std::nullopt;
        return "SDL_VIDEODRIVER=" + chosen + ": " + SDL_GetError();
    }

    std::vector<std::string> reasons;
    const std::string x11 = Environment("DISPLAY");
    if (!x11.empty()) {
        if (TryDriver("x11"))
            return std::nullopt;
        reasons.push_back("no X server answers at DISPLAY=" + x11);
    }
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        if (TryDriver("wayland"))
            return std::nullopt;
        reasons.push_back("no Wayland compositor answers at WAYLAND_DISPLAY=" + wayland);
    }
    if (x11.empty() && wayland.empty())
        reasons.push_back("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (TryDriver("kmsdrm"))
        return std::nullopt;
    reasons.push_back("the console has no graphics device");

    std::string joined;
    for (const std::string& reason : reasons)
        joined += (joined.empty() ? "" : "; ") + reason;
    return joined;
}

}
