// The Wayland host as a module of its own, loaded only when a compositor may answer.
#include "runtime/HostModule.h"
#include "runtime/wayland/WaylandHost.h"

namespace {

runtime::HostOpening Open(const std::string& appId)
{
    auto connected = runtime::wayland::WaylandHost::Connect(appId);
    if (auto* host = std::get_if<std::unique_ptr<runtime::wayland::WaylandHost>>(&connected))
        return std::unique_ptr<runtime::Host>(std::move(*host));
    return std::move(std::get<std::string>(connected));
}

}

DISPLAYTEST_HOST_MODULE(Open);
