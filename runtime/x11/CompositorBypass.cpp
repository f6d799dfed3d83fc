#include "runtime/x11/CompositorBypass.h"

namespace runtime {

WindowKind FullScreenWindowKind(std::string_view managerName, Compositor compositor)
{
    if (compositor != Compositor::TheWindowManager)
        return WindowKind::Managed;
    // The one compositing manager that unredirects a managed full-screen window that asks.
    if (managerName == "KWin")
        return WindowKind::Managed;
    return WindowKind::Unmanaged;
}

}
