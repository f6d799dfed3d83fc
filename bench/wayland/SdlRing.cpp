// The bench's bare SDL2 program for the comparison on Wayland: the same six screens, shown as
// plainly as SDL allows and as most SDL programs do it, one full-screen desktop window with
// high-DPI drawing asked for, a renderer, solid screens by clearing and the pattern from a
// streaming texture the size SDL says the renderer draws at. Space or a left click steps,
// Escape or a right press ends it.
#include "support/ExpectedScreen.h"
#include "support/ScreenRing.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace {

struct Shown {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* pattern = nullptr;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> row;

    bool Show(const model::RingScreen& screen)
    {
        int width = 0, height = 0;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
            return false;
        const runtime::Rgb ground = screen.ground;
        SDL_SetRenderDrawColor(renderer, ground.red, ground.green, ground.blue, 0xFF);
        SDL_RenderClear(renderer);
        if (screen.pattern) {
            if (!pattern || width != this->width || height != this->height) {
                if (pattern)
                    SDL_DestroyTexture(pattern);
                pattern
                    = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
                this->width = width;
                this->height = height;
            }
            void* pixels = nullptr;
            int pitch = 0;
            if (!pattern || SDL_LockTexture(pattern, nullptr, &pixels, &pitch) != 0)
                return false;
            const model::ExpectedScreen drawn = model::ExpectedScreen::Pattern({ width, height });
            for (int y = 0; y < height; ++y) {
                drawn.Row(y, width, runtime::PixelFormat {}, row);
                SDL_memcpy(static_cast<char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch, row.data(),
                    row.size() * sizeof row[0]);
            }
            SDL_UnlockTexture(pattern);
            SDL_RenderCopy(renderer, pattern, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
        return true;
    }
};

}

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "displaytest_sdl_ring: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Form1", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 0, 0,
        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
    Shown shown;
    shown.renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!shown.renderer) {
        std::fprintf(stderr, "displaytest_sdl_ring: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(shown.renderer, &info) == 0)
        std::printf("%s renderer on SDL's %s driver\n", info.name, SDL_GetCurrentVideoDriver());
    std::fflush(stdout);
    long advances = 0;
    bool running = shown.Show(model::ScreenAfter(advances));
    while (running) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            break;
        bool advance = false, redraw = false;
        switch (event.type) {
        case SDL_QUIT:
            running = false;
            break;
        case SDL_KEYDOWN:
            advance = event.key.keysym.sym == SDLK_SPACE;
            running = event.key.keysym.sym != SDLK_ESCAPE;
            break;
        case SDL_MOUSEBUTTONDOWN:
            running = event.button.button != SDL_BUTTON_RIGHT;
            break;
        case SDL_MOUSEBUTTONUP:
            advance = event.button.button == SDL_BUTTON_LEFT;
            break;
        case SDL_WINDOWEVENT:
            redraw
                = event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED;
            break;
        default:
            break;
        }
        if (running && (advance || redraw)) {
            advances += advance;
            running = shown.Show(model::ScreenAfter(advances));
        }
    }
    if (shown.pattern)
        SDL_DestroyTexture(shown.pattern);
    SDL_DestroyRenderer(shown.renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
