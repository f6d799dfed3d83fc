#pragma once

#include "runtime/Host.h"

struct SDL_Window;
struct SDL_Surface;

namespace runtime {

// The host on a real desktop, through SDL2: X11, Wayland or the Linux console.
// A maximised borderless window covers the display that holds the pointer at the
// desktop's own resolution; figures are drawn straight into the window's surface.
class SdlHost final : public Host {
public:
    SdlHost() = default;
    // Gives the pointer back, closes the window and shuts SDL down, whatever state it was in.
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    Event WaitEvent() override;

private:
    [[nodiscard]] std::optional<std::string> SetIcon(const DesignedProperties& properties);

    bool started_ = false;
    SDL_Window* window_ = nullptr;
    float twipsPerPixel_ = 15;
};

}
