#include "runtime/x11/CompositorBypass.h"

namespace runtime {

WindowKind FullScreenWindowKind(const ManagerSeen& manager)
{
    if (manager.runs && !manager.fullScreenState)
        return WindowKind::Unmanaged;
    if (manager.compositor != Compositor::TheWindowManager || manager.xwayland)
        return WindowKind::Managed;
    // The one compositing manager that unredirects a managed full-screen window that asks.
    if (manager.name == "KWin")
        return WindowKind::Managed;
    return WindowKind::Unmanaged;
}

}
