// The desktop sees the window as the desktop entry's: its app_id is the entry's ID, so the
// task switcher shows the entry's name and icon, and its title is "Form1". It holds the focus on
// the output the user works on.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

class WindowIdentityTest : public testing::TestWithParam<Layout> { };

INSTANTIATE_TEST_SUITE_P(Layouts, WindowIdentityTest, testing::Values(scale1Even, secondOfTwoOutputs), LayoutName);

} // namespace

TEST_P(WindowIdentityTest, IsTheDesktopEntrysFocusedWindow)
{
    const Layout& layout = GetParam();
    ProgramOnSway run(layout.setup);
    ASSERT_TRUE(run.WaitForScreen(layout.setup.workingOutput, Solid(red)));

    // sway's nop does nothing, and fails when the criteria match no window.
    const std::string pid = std::to_string(run.program->Pid());
    EXPECT_TRUE(run.sway.Command("[pid=" + pid + " app_id=\"^org\\.displaytest\\.displaytest$\"] nop"));
    EXPECT_TRUE(run.sway.Command("[pid=" + pid + " title=\"^Form1$\"] nop"));
    EXPECT_TRUE(run.sway.Command("[pid=" + pid + " con_id=__focused__] nop"));
    EXPECT_TRUE(run.sway.Command("[pid=" + pid + " workspace=__focused__] nop"));
    EXPECT_FALSE(run.sway.Command("[pid=" + pid + " app_id=\"^something-else$\"] nop")) << "nop passes on no match";

    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
