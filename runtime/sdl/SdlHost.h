#pragma once

#include "runtime/Host.h"

#include <memory>
#include <thread>

struct SDL_Window;
struct SDL_Surface;

namespace runtime {

class X11SolidFill;

// The host on a real desktop, through SDL2: X11, Wayland or the Linux console.
// A maximised borderless window covers the display that holds the pointer at the
// desktop's own resolution; figures are drawn straight into the window's surface.
class SdlHost final : public Host {
public:
    SdlHost();
    // Gives the pointer back, closes the window and shuts SDL down, whatever state it was in.
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    void PresentSolid(const Canvas& canvas, std::uint32_t pixel) override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    Event WaitEvent() override;

private:
    [[nodiscard]] std::optional<std::string> SetIcon(const DesignedProperties& properties);

    bool started_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<X11SolidFill> solidFill_; // on X11 only
    std::thread frameMapper_;                 // maps the frame's memory in, once
    float twipsPerPixel_ = 15;
};

}
