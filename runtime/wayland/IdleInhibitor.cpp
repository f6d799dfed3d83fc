#include "runtime/wayland/IdleInhibitor.h"

#include "idle-inhibit-unstable-v1-client.h"

namespace runtime::wayland {

IdleInhibitor::IdleInhibitor(zwp_idle_inhibit_manager_v1* manager, wl_surface* surface)
{
    if (manager && surface)
        inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, surface);
}

IdleInhibitor::~IdleInhibitor()
{
    if (inhibitor_)
        zwp_idle_inhibitor_v1_destroy(inhibitor_);
}

}
