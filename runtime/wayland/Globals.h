#pragma once

#include "runtime/wayland/Output.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_registry_listener;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_single_pixel_buffer_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct xdg_wm_base_listener;
struct zwp_idle_inhibit_manager_v1;
struct zxdg_output_manager_v1;

namespace runtime::wayland {

// The compositor's globals this host uses, bound as the registry announces them, and its outputs.
// Seats are handed to the owner, which keeps them.
class Globals {
public:
    struct Listener {
        std::function<void()> outputsChanged;
        std::function<void(const Output&)> outputRemoving;
        std::function<void(wl_seat*, std::uint32_t name, std::uint32_t version)> seatAdded;
        std::function<void(std::uint32_t name)> seatRemoved;
    };

    Globals(wl_display* display, Listener listener);
    ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_single_pixel_buffer_manager_v1* singlePixel = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    zwp_idle_inhibit_manager_v1* idleInhibit = nullptr; // not offered by every compositor

    [[nodiscard]] const std::vector<std::unique_ptr<Output>>& Outputs() const { return outputs_; }
    [[nodiscard]] const Output* FindOutput(const wl_output* handle) const;

private:
    static void OnGlobal(
        void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OnPing(void* data, xdg_wm_base* base, std::uint32_t serial);

    static const struct wl_registry_listener registryListener;
    static const struct xdg_wm_base_listener wmBaseListener;

    wl_registry* registry_;
    Listener listener_;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}
