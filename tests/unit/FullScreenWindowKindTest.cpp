// Which window managers get a full-screen window they manage, and which one they do not: told
// apart by what a manager shows of itself on the root, not by its name (KWin apart).

#include "runtime/x11/CompositorBypass.h"

#include <gtest/gtest.h>

namespace {

using runtime::Compositor;
using runtime::FullScreenWindowKind;
using runtime::ManagerSeen;
using runtime::WindowKind;

struct KindCase {
    const char* what;
    ManagerSeen manager;
    WindowKind expected;
};

const KindCase kindCases[] = {
    { "no manager, no compositor", { false, false, "", Compositor::None }, WindowKind::Managed },
    { "no manager, picom alone", { false, false, "", Compositor::AnotherProgram }, WindowKind::Managed },
    { "openbox", { true, true, "Openbox", Compositor::None }, WindowKind::Managed },
    { "openbox beside picom", { true, true, "Openbox", Compositor::AnotherProgram }, WindowKind::Managed },
    { "mutter", { true, true, "GNOME Shell", Compositor::TheWindowManager }, WindowKind::Unmanaged },
    { "marco", { true, true, "Metacity (Marco)", Compositor::TheWindowManager }, WindowKind::Unmanaged },
    { "a compositing manager of any other name", { true, true, "Something", Compositor::TheWindowManager },
        WindowKind::Unmanaged },
    { "KWin, which unredirects a full-screen window that asks", { true, true, "KWin", Compositor::TheWindowManager },
        WindowKind::Managed },
    { "mutter on Wayland, seen through its Xwayland", { true, true, "GNOME Shell", Compositor::TheWindowManager, true },
        WindowKind::Managed },
    { "a manager without the full-screen state on Xwayland", { true, false, "", Compositor::None, true },
        WindowKind::Unmanaged },
    { "xmonad's default configuration, no EWMH", { true, false, "", Compositor::None }, WindowKind::Unmanaged },
    { "an EWMH manager without the full-screen state", { true, false, "Tiler", Compositor::None },
        WindowKind::Unmanaged },
};

TEST(FullScreenWindowKind, FollowsWhatTheManagerShowsOfItself)
{
    for (const KindCase& c : kindCases)
        EXPECT_EQ(FullScreenWindowKind(c.manager), c.expected) << c.what;
}

} // namespace
