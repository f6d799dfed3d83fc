// The screen resized from outside the desktop: a VNC viewer asks a VNC server's screen to follow
// its window (SetDesktopSize, which TigerVNC's Xvnc carries out through RandR). The window
// follows the screen's size, bare and under a window manager: the current screen covers the new
// size, and the pattern is drawn for it on its next visit, read back from the server.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"
#include "harness/XvncServer.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace window_test;

namespace {

constexpr ScreenSize startSize { 1024, 768 };

struct ResizeCase {
    const char* name;
    bool managed; // openbox runs
    ScreenSize newSize;
};

const ResizeCase resizeCases[] = {
    { "Larger_NoWindowManager", false, { 1280, 800 } },
    { "Smaller_NoWindowManager", false, { 800, 600 } },
    { "Larger_Openbox", true, { 1280, 800 } },
};

class ScreenResizedFromOutsideTest : public testing::TestWithParam<ResizeCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = XvncServer::WhyNot(); !why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<XvncServer>(startSize);
        if (GetParam().managed)
            manager.emplace(server->DisplayName());
        client = std::make_unique<XClient>(server->DisplayName());
        program = std::make_unique<ProgramUnderTest>(server->DisplayName());
    }

    std::unique_ptr<XvncServer> server;
    std::optional<WindowManager> manager;
    std::unique_ptr<XClient> client;
    std::unique_ptr<ProgramUnderTest> program;
};

INSTANTIATE_TEST_SUITE_P(Resizes, ScreenResizedFromOutsideTest, testing::ValuesIn(resizeCases),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(ScreenResizedFromOutsideTest, TheWindowAndThePatternFollowTheScreensNewSize)
{
    const ScreenSize size = GetParam().newSize;
    const auto going = [this] { return program->IsRunning(); };
    ASSERT_TRUE(client->WaitForScreen(Solid(red), patience, going));
    ASSERT_TRUE(WaitUntil([&] {
        const auto window = FindProgramWindow(*client);
        return window && FocusedWindow(*client) == *window;
    })) << "the window did not get the focus";

    server->AskForDesktopSize(size);
    client = std::make_unique<XClient>(server->DisplayName()); // which learns the new size
    ASSERT_EQ(client->Size(), size);
    EXPECT_TRUE(client->WaitForScreen(Solid(red), patience, going)) << "the window did not follow the screen";

    Advance(*client, model::advancesToPattern);
    EXPECT_TRUE(client->WaitForScreen(SameAs(PatternImage(size, size)), patience, going))
        << "the pattern is not drawn for the screen's new size";
    client->TapKey(XK_Escape);
    EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0)));
}
