#pragma once

#include "runtime/Event.h"

#include <SDL.h>

#include <optional>

namespace runtime {

// The runtime's event for an SDL event, or empty for one the runtime does not use.
[[nodiscard]] std::optional<Event> TranslateEvent(const SDL_Event& event);

// The platform virtual-key code of an SDL key, or 0 for a key that has none.
[[nodiscard]] std::int16_t VirtualKeyCode(SDL_Keycode key);

}
