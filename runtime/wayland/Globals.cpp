#include "runtime/wayland/Globals.h"

#include "fractional-scale-v1-client.h"
#include "idle-inhibit-unstable-v1-client.h"
#include "single-pixel-buffer-v1-client.h"
#include "viewporter-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace runtime::wayland {

namespace {

// Bound at the version whose events the listeners know, or lower when the compositor has less.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
    std::uint32_t wanted, std::uint32_t* bound = nullptr)
{
    const std::uint32_t version = std::min(offered, wanted);
    if (bound)
        *bound = version;
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

}

const struct wl_registry_listener Globals::registryListener = {
    .global = OnGlobal,
    .global_remove = OnGlobalRemove,
};

const struct xdg_wm_base_listener Globals::wmBaseListener = {
    .ping = OnPing,
};

Globals::Globals(wl_display* display, Listener listener)
    : registry_(wl_display_get_registry(display))
    , listener_(std::move(listener))
{
    wl_registry_add_listener(registry_, &registryListener, this);
}

Globals::~Globals()
{
    outputs_.clear();
    if (idleInhibit)
        zwp_idle_inhibit_manager_v1_destroy(idleInhibit);
    if (outputManager)
        zxdg_output_manager_v1_destroy(outputManager);
    if (singlePixel)
        wp_single_pixel_buffer_manager_v1_destroy(singlePixel);
    if (fractionalScale)
        wp_fractional_scale_manager_v1_destroy(fractionalScale);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (wmBase)
        xdg_wm_base_destroy(wmBase);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    wl_registry_destroy(registry_);
}

const Output* Globals::FindOutput(const wl_output* handle) const
{
    for (const auto& output : outputs_) {
        if (output->Handle() == handle)
            return output.get();
    }
    return nullptr;
}

void Globals::OnGlobal(
    void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& self = *static_cast<Globals*>(data);
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface) && !self.compositor) {
        self.compositor
            = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4, &self.compositorVersion);
    } else if (is(wl_shm_interface) && !self.shm) {
        self.shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && !self.wmBase) {
        self.wmBase = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 5);
        xdg_wm_base_add_listener(self.wmBase, &wmBaseListener, &self);
    } else if (is(wp_viewporter_interface) && !self.viewporter) {
        self.viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && !self.fractionalScale) {
        self.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(wp_single_pixel_buffer_manager_v1_interface) && !self.singlePixel) {
        self.singlePixel = Bind<wp_single_pixel_buffer_manager_v1>(
            registry, name, wp_single_pixel_buffer_manager_v1_interface, version, 1);
    } else if (is(zxdg_output_manager_v1_interface) && !self.outputManager) {
        self.outputManager = Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 3);
        for (const auto& output : self.outputs_)
            output->WatchLogicalSize(self.outputManager);
    } else if (is(zwp_idle_inhibit_manager_v1_interface) && !self.idleInhibit) {
        self.idleInhibit
            = Bind<zwp_idle_inhibit_manager_v1>(registry, name, zwp_idle_inhibit_manager_v1_interface, version, 1);
    } else if (is(wl_output_interface)) {
        std::uint32_t bound = 0;
        auto* handle = Bind<wl_output>(registry, name, wl_output_interface, version, 4, &bound);
        self.outputs_.push_back(std::make_unique<Output>(handle, name, bound, [&self] {
            if (self.listener_.outputsChanged)
                self.listener_.outputsChanged();
        }));
        self.outputs_.back()->WatchLogicalSize(self.outputManager);
    } else if (is(wl_seat_interface)) {
        std::uint32_t bound = 0;
        auto* seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 7, &bound);
        if (self.listener_.seatAdded)
            self.listener_.seatAdded(seat, name, bound);
    }
}

void Globals::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& self = *static_cast<Globals*>(data);
    const auto found = std::find_if(
        self.outputs_.begin(), self.outputs_.end(), [name](const auto& output) { return output->Name() == name; });
    if (found != self.outputs_.end()) {
        if (self.listener_.outputRemoving)
            self.listener_.outputRemoving(**found);
        self.outputs_.erase(found);
        if (self.listener_.outputsChanged)
            self.listener_.outputsChanged();
        return;
    }
    if (self.listener_.seatRemoved)
        self.listener_.seatRemoved(name);
}

void Globals::OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }

}
