#include "runtime/x11/CompositorBypass.h"

namespace runtime {

WindowKind FullScreenWindowKind(const ManagerSeen& manager)
{
    if (manager.runs && !manager.fullScreenState)
        return WindowKind::Unmanaged;
    if (manager.compositor != Compositor::TheWindowManager || manager.xwayland)
        return WindowKind::Managed;
    // The one compositing manager that unredirects a managed full-screen window that asks. Only
    // its name tells it apart: Budgie's manager and muffin list _NET_WM_BYPASS_COMPOSITOR too and
    // still keep such a window redirected.
    if (manager.name == "KWin")
        return WindowKind::Managed;
    return WindowKind::Unmanaged;
}

}
