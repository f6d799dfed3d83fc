#include "runtime/wayland/Output.h"

#include "xdg-output-unstable-v1-client.h"

#include <wayland-client.h>

#include <utility>

namespace runtime::wayland {

const struct wl_output_listener Output::outputListener = {
    .geometry = OnGeometry,
    .mode = OnMode,
    .done = OnDone,
    .scale = OnScale,
    .name = OnName,
    .description = OnDescription,
};

const struct zxdg_output_v1_listener Output::logicalListener = {
    .logical_position = OnLogicalPosition,
    .logical_size = OnLogicalSize,
    .done = OnLogicalDone,
    .name = OnLogicalName,
    .description = OnLogicalDescription,
};

Output::Output(wl_output* output, std::uint32_t name, std::uint32_t version, std::function<void()> changed)
    : output_(output)
    , name_(name)
    , version_(version)
    , changed_(std::move(changed))
{
    wl_output_add_listener(output_, &outputListener, this);
}

Output::~Output()
{
    if (logical_)
        zxdg_output_v1_destroy(logical_);
    if (version_ >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output_);
    else
        wl_output_destroy(output_);
}

void Output::WatchLogicalSize(zxdg_output_manager_v1* manager)
{
    if (!manager || logical_)
        return;
    logical_ = zxdg_output_manager_v1_get_xdg_output(manager, output_);
    zxdg_output_v1_add_listener(logical_, &logicalListener, this);
}

void Output::OnGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t physicalWidth, std::int32_t,
    std::int32_t, const char*, const char*, std::int32_t transform)
{
    auto& self = *static_cast<Output*>(data);
    self.pending_.physicalWidthMm = physicalWidth;
    self.turned_ = transform % 2 == 1; // 90, 270 and their flipped forms
    if (self.version_ < WL_OUTPUT_DONE_SINCE_VERSION)
        self.Commit();
}

void Output::OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
{
    auto& self = *static_cast<Output*>(data);
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    self.modeWidth_ = width;
    self.modeHeight_ = height;
    if (self.version_ < WL_OUTPUT_DONE_SINCE_VERSION)
        self.Commit();
}

void Output::OnScale(void* data, wl_output*, std::int32_t factor)
{
    static_cast<Output*>(data)->pending_.scale = factor;
}

void Output::OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
{
    auto& self = *static_cast<Output*>(data);
    self.pending_.logicalWidth = width;
    self.pending_.logicalHeight = height;
}

void Output::OnDone(void* data, wl_output*) { static_cast<Output*>(data)->Commit(); }

// Versions before 3 end an xdg-output change with an event of their own; later ones with wl_output's.
void Output::OnLogicalDone(void* data, zxdg_output_v1*) { static_cast<Output*>(data)->Commit(); }

void Output::Commit()
{
    pending_.deviceWidth = turned_ ? modeHeight_ : modeWidth_;
    pending_.deviceHeight = turned_ ? modeWidth_ : modeHeight_;
    const bool changed = !described_ || pending_ != facts_;
    facts_ = pending_;
    described_ = true;
    if (changed && changed_)
        changed_();
}

}
