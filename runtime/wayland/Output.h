#pragma once

#include "runtime/wayland/SurfaceLayout.h"

#include <cstdint>
#include <functional>

struct wl_output;
struct wl_output_listener;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zxdg_output_v1_listener;

namespace runtime::wayland {

// One wl_output and its xdg-output: the device size, scale and logical size the compositor gives
// it, taken together at each done event.
class Output {
public:
    // `changed` runs once the compositor has said all of a change.
    Output(wl_output* output, std::uint32_t name, std::uint32_t version, std::function<void()> changed);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void WatchLogicalSize(zxdg_output_manager_v1* manager);

    [[nodiscard]] wl_output* Handle() const { return output_; }
    [[nodiscard]] std::uint32_t Name() const { return name_; }
    // Empty until the compositor has described the output once.
    [[nodiscard]] bool Described() const { return described_; }
    [[nodiscard]] const OutputFacts& Facts() const { return facts_; }

private:
    static void OnGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t physicalWidth, std::int32_t,
        std::int32_t, const char*, const char*, std::int32_t transform);
    static void OnMode(
        void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t refresh);
    static void OnDone(void* data, wl_output*);
    static void OnScale(void* data, wl_output*, std::int32_t factor);
    static void OnName(void*, wl_output*, const char*) { }
    static void OnDescription(void*, wl_output*, const char*) { }
    static void OnLogicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) { }
    static void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height);
    static void OnLogicalDone(void* data, zxdg_output_v1*);
    static void OnLogicalName(void*, zxdg_output_v1*, const char*) { }
    static void OnLogicalDescription(void*, zxdg_output_v1*, const char*) { }
    void Commit();

    static const struct wl_output_listener outputListener;
    static const struct zxdg_output_v1_listener logicalListener;

    wl_output* output_;
    zxdg_output_v1* logical_ = nullptr;
    std::uint32_t name_;
    std::uint32_t version_;
    std::function<void()> changed_;
    OutputFacts facts_;
    OutputFacts pending_;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    bool turned_ = false; // a quarter or three quarters turn: the mode's sides swap
    bool described_ = false;
};

}
