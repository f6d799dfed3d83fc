#pragma once

#include <cstdint>
#include <vector>

struct wl_seat;
struct wl_surface;
struct wl_touch;
struct wl_touch_listener;

namespace runtime::wayland {

class InputSink;

// A seat's touch screen: every finger that comes down on the window, as the runtime's touch
// events in device pixels. What a touch means (a tap, a hold) is the runtime's to decide.
// Fingers that came down elsewhere are not the window's, wherever they go.
class TouchInput {
public:
    TouchInput(wl_seat* seat, std::uint32_t seatVersion, InputSink& sink);
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

private:
    static void OnDown(void* data, wl_touch*, std::uint32_t serial, std::uint32_t time, wl_surface* surface,
        std::int32_t id, std::int32_t x, std::int32_t y);
    static void OnUp(void* data, wl_touch*, std::uint32_t serial, std::uint32_t time, std::int32_t id);
    static void OnMotion(void* data, wl_touch*, std::uint32_t time, std::int32_t id, std::int32_t x, std::int32_t y);
    static void OnFrame(void*, wl_touch*) { }
    static void OnCancel(void* data, wl_touch*);
    static void OnShape(void*, wl_touch*, std::int32_t, std::int32_t, std::int32_t) { }
    static void OnOrientation(void*, wl_touch*, std::int32_t, std::int32_t) { }

    static const struct wl_touch_listener listener;

    [[nodiscard]] bool OnWindow(std::int32_t id) const;

    wl_touch* touch_;
    std::uint32_t version_;
    InputSink& sink_;
    std::vector<std::int32_t> onWindow_; // the fingers down that came down on the window
};

}
