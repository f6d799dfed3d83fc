#include "runtime/x11/CompositorBypass.h"

namespace runtime {

WindowKind FullScreenWindowKind(std::string_view managerName, bool compositing)
{
    if (!compositing)
        return WindowKind::Managed;
    // GNOME Shell on X11 is mutter too, under its own name.
    for (const std::string_view redirectsManaged : { "Mutter", "GNOME Shell", "Xfwm4" })
        if (managerName == redirectsManaged)
            return WindowKind::Unmanaged;
    return WindowKind::Managed;
}

}
