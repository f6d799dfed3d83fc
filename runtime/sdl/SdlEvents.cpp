#include "runtime/sdl/SdlEvents.h"

namespace runtime {

namespace {

std::int16_t ShiftState(Uint16 modifiers)
{
    std::int16_t shift = 0;
    if (modifiers & KMOD_SHIFT)
        shift |= shiftMask;
    if (modifiers & KMOD_CTRL)
        shift |= ctrlMask;
    if (modifiers & KMOD_ALT)
        shift |= altMask;
    return shift;
}

std::int16_t ButtonNumber(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return leftButton;
    case SDL_BUTTON_RIGHT:
        return rightButton;
    case SDL_BUTTON_MIDDLE:
        return middleButton;
    default:
        return 0;
    }
}

std::optional<Event> TranslateWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        return Event::Of(Event::Kind::Exposed);
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return Event::Of(Event::Kind::Resized);
    case SDL_WINDOWEVENT_CLOSE:
        return Event::Of(Event::Kind::CloseRequested);
    default:
        return std::nullopt;
    }
}

}

std::int16_t VirtualKeyCode(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<std::int16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<std::int16_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<std::int16_t>(112 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<std::int16_t>(97 + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 17;
    case SDLK_LALT:
    case SDLK_RALT:
        return 18;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CAPSLOCK:
        return 20;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_SPACE:
        return 32;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_LEFT:
        return 37;
    case SDLK_UP:
        return 38;
    case SDLK_RIGHT:
        return 39;
    case SDLK_DOWN:
        return 40;
    case SDLK_PRINTSCREEN:
        return 44;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    case SDLK_LGUI:
        return 91;
    case SDLK_RGUI:
        return 92;
    case SDLK_APPLICATION:
        return 93;
    case SDLK_KP_0:
        return 96;
    case SDLK_KP_MULTIPLY:
        return 106;
    case SDLK_KP_PLUS:
        return 107;
    case SDLK_KP_MINUS:
        return 109;
    case SDLK_KP_PERIOD:
        return 110;
    case SDLK_KP_DIVIDE:
        return 111;
    case SDLK_NUMLOCKCLEAR:
        return 144;
    case SDLK_SCROLLLOCK:
        return 145;
    case SDLK_SEMICOLON:
        return 186;
    case SDLK_EQUALS:
        return 187;
    case SDLK_COMMA:
        return 188;
    case SDLK_MINUS:
        return 189;
    case SDLK_PERIOD:
        return 190;
    case SDLK_SLASH:
        return 191;
    case SDLK_BACKQUOTE:
        return 192;
    case SDLK_LEFTBRACKET:
        return 219;
    case SDLK_BACKSLASH:
        return 220;
    case SDLK_RIGHTBRACKET:
        return 221;
    case SDLK_QUOTE:
        return 222;
    default:
        return 0;
    }
}

std::optional<Event> TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN: {
        // Key repeats are presses too: a held key acts once per repeat the system sends.
        const std::int16_t code = VirtualKeyCode(event.key.keysym.sym);
        if (code == 0)
            return std::nullopt;
        return Event::KeyDown(code, ShiftState(event.key.keysym.mod));
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const std::int16_t button = ButtonNumber(event.button.button);
        if (button == 0)
            return std::nullopt;
        const std::int16_t shift = ShiftState(static_cast<Uint16>(SDL_GetModState()));
        const auto x = static_cast<float>(event.button.x);
        const auto y = static_cast<float>(event.button.y);
        return event.type == SDL_MOUSEBUTTONDOWN ? Event::MouseDown(button, shift, x, y)
                                                 : Event::MouseUp(button, shift, x, y);
    }
    case SDL_WINDOWEVENT:
        return TranslateWindowEvent(event.window);
    case SDL_QUIT:
        return Event::Of(Event::Kind::CloseRequested);
    default:
        return std::nullopt;
    }
}

}
