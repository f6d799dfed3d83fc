// Two monitors as most machines have them: two RandR outputs, each shown by a CRTC of its own
// (a dummy Xorg's DUMMY0 and DUMMY1), of unlike sizes, the second lower than the first. The
// window covers exactly the output under the pointer, the whole ring is exact there, and no
// pixel elsewhere changes; on the bare server and under a window manager.

#include "harness/DesktopTools.h"
#include "harness/DummyXorgServer.h"
#include "harness/ExpectedScreens.h"
#include "harness/Monitors.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace window_test;

namespace {

const Rect& firstOutput = dummyFirstOutput;
const Rect& secondOutput = dummySecondOutput;

struct OutputCase {
    const char* name;
    Rect underPointer;
    bool managed; // openbox runs
    friend void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }
};

const OutputCase outputCases[] = {
    { "OnFirst_NoWindowManager", firstOutput, false },
    { "OnSecond_NoWindowManager", secondOutput, false },
    { "OnFirst_Openbox", firstOutput, true },
    { "OnSecond_Openbox", secondOutput, true },
};

class TwoOutputsTest : public testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = DummyXorgServer::WhyNot(); !why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<DummyXorgServer>(ScreenSize { 2048, 1024 });
        TurnOnBothOutputs(server->DisplayName());
        // Connected once the screen has its new size, which a connection learns as it opens.
        client = std::make_unique<XClient>(server->DisplayName());
        const std::vector<Rect> expected { firstOutput, secondOutput };
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<Rect> listed = ListMonitors(*client);
            return std::is_permutation(listed.begin(), listed.end(), expected.begin(), expected.end());
        })) << "the server does not list a monitor for each output";
        if (GetParam().managed)
            manager.emplace(server->DisplayName());
        const Rect& monitor = GetParam().underPointer;
        client->MovePointer(monitor.x + monitor.size.width / 2, monitor.y + monitor.size.height / 2);
        program = std::make_unique<ProgramUnderTest>(server->DisplayName());
    }

    std::unique_ptr<DummyXorgServer> server;
    std::unique_ptr<XClient> client;
    std::optional<WindowManager> manager;
    std::unique_ptr<ProgramUnderTest> program;
};

INSTANTIATE_TEST_SUITE_P(Outputs, TwoOutputsTest, testing::ValuesIn(outputCases),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(TwoOutputsTest, TheRingCoversExactlyTheOutputUnderThePointer)
{
    const Rect& monitor = GetParam().underPointer;
    for (long advances = 0; advances <= model::ringLength; ++advances) {
        if (advances > 0)
            client->TapKey(XK_space);
        ASSERT_TRUE(
            WaitForScreenOf(*program, *client, Within(monitor, ScreenAfter(advances, monitor.size), bareRootColour)))
            << "after " << advances << " advances";
    }
    const auto window = FindProgramWindow(*client);
    ASSERT_TRUE(window);
    EXPECT_EQ(PlaceOnScreen(*client, *window), monitor);
    client->TapKey(XK_Escape);
    EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(client->WaitForScreen(Solid(bareRootColour)));
}
