// The display changes resolution under a real window manager (openbox), through RandR as a
// display settings tool does it, and nobody moves the window by hand: whatever the manager
// does or leaves undone, the window ends matching the new screen, a solid screen fills it at
// once, and the pattern's edges and centre lines land on the new size's outermost and middle
// pixels on its next visit.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace window_test;

namespace {

// Xvfb's framebuffer, which RandR cannot grow, and the sizes a test goes through within it.
constexpr ScreenSize framebufferSize { 1280, 1024 };
constexpr ScreenSize startSize { 1024, 768 };
constexpr ScreenSize smallerSize { 800, 600 };

class ManagedResolutionChangeTest : public testing::Test {
protected:
    ManagedResolutionChangeTest()
    {
        ChangeResolution(client, startSize);
        manager.emplace(server.DisplayName());
        client.MovePointer(startSize.width / 2, startSize.height / 2);
        program = std::make_unique<ProgramUnderTest>(server.DisplayName());
    }

    testing::AssertionResult WaitForScreen(const ScreenCheck& check)
    {
        return WaitForScreenOf(*program, client, check);
    }

    XvfbServer server { framebufferSize };
    XClient client { server.DisplayName() };
    std::optional<WindowManager> manager;
    std::unique_ptr<ProgramUnderTest> program;
};

} // namespace

TEST_F(ManagedResolutionChangeTest, TheWindowEndsMatchingEachNewSize)
{
    ASSERT_TRUE(WaitForScreen(Solid(red)));
    const auto window = WaitForProgramWindow(client);
    ASSERT_TRUE(window);

    ChangeResolution(client, smallerSize);
    EXPECT_TRUE(WaitForScreen(Solid(red))) << "a smaller screen: not all of it red";
    ChangeResolution(client, framebufferSize);
    EXPECT_TRUE(WaitForScreen(Solid(red))) << "a larger screen: not all of it red";
    EXPECT_EQ(PlaceOnScreen(client, *window), (Rect { 0, 0, framebufferSize }));

    Advance(client, model::advancesToPattern);
    ASSERT_TRUE(WaitForScreen(SameAs(PatternImage(framebufferSize, framebufferSize))));

    // Keys pressed once the window has its new size, as a person would: the pattern drawn before
    // that stays as it was drawn until its next visit.
    ChangeResolution(client, smallerSize);
    EXPECT_TRUE(WaitUntil([&] {
        return PlaceOnScreen(client, *window) == Rect { 0, 0, smallerSize };
    })) << "the window did not take the smaller size";
    Advance(client, model::ringLength);
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(smallerSize, smallerSize))))
        << "the pattern's next visit is not drawn for the smaller screen";

    client.TapKey(XK_Escape);
    EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program->Stderr(), "");
}
