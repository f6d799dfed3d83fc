// The screen of a remote or nested X server resized from outside while the program runs:
// TigerVNC's Xvnc, whose viewer asks for another desktop size (as it does when its window is
// resized) and which carries it out through RandR, and Xephyr, whose window its host resizes.
// With no window manager and under one (openbox), the window ends exactly over the new screen, a
// solid screen covers it at once, a pattern on the screen stays as it was drawn, and the pattern's
// next visit has its frame on the new outermost pixels and its lines through the new centre; a
// grow and a shrink, to sizes no mode list has.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/NestedServer.h"
#include "harness/VncServer.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace window_test;

namespace {

constexpr ScreenSize startSize { 1024, 768 };
constexpr ScreenSize grownSize { 1283, 1001 };
constexpr ScreenSize shrunkSize { 801, 599 };

enum class Resizer { VncViewer, NestedServersHost };

struct Case {
    const char* name;
    Resizer resizer;
    bool windowManager;
};
void PrintTo(const Case& each, std::ostream* out) { *out << each.name; }

// One server of the kind the case resizes.
class ResizedServer {
public:
    explicit ResizedServer(Resizer resizer)
    {
        if (resizer == Resizer::VncViewer)
            vnc_ = std::make_unique<VncServer>(startSize);
        else
            nested_ = std::make_unique<NestedServer>(startSize);
    }
    [[nodiscard]] std::string DisplayName() const { return vnc_ ? vnc_->DisplayName() : nested_->DisplayName(); }
    void Resize(ScreenSize size)
    {
        if (vnc_)
            vnc_->ResizeDesktopFromViewer(size);
        else
            nested_->ResizeFromHost(size);
    }

private:
    std::unique_ptr<VncServer> vnc_;
    std::unique_ptr<NestedServer> nested_;
};

class ScreenResizedFromOutsideTest : public testing::TestWithParam<Case> {
protected:
    ScreenResizedFromOutsideTest()
    {
        if (GetParam().windowManager)
            manager.emplace(server.DisplayName());
        client.MovePointer(startSize.width / 2, startSize.height / 2);
        program = std::make_unique<ProgramUnderTest>(server.DisplayName());
    }

    testing::AssertionResult WaitForScreen(const ScreenCheck& check)
    {
        return WaitForScreenOf(*program, client, check);
    }

    void ResizeFromViewer(ScreenSize size)
    {
        server.Resize(size);
        WaitForScreenSize(client, size);
    }

    testing::AssertionResult WindowCovers(ScreenSize size)
    {
        Rect place;
        if (WaitUntil([&] { return (place = PlaceOnScreen(client, window)) == Rect { 0, 0, size }; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "the window is at " << Describe(place) << " on a screen of " << Describe(size);
    }

    ResizedServer server { GetParam().resizer };
    XClient client { server.DisplayName() };
    std::optional<WindowManager> manager;
    std::unique_ptr<ProgramUnderTest> program;
    Window window = 0;
};

INSTANTIATE_TEST_SUITE_P(Resizers, ScreenResizedFromOutsideTest,
    testing::Values(Case { "VncViewer", Resizer::VncViewer, false },
        Case { "VncViewerUnderOpenbox", Resizer::VncViewer, true },
        Case { "NestedServersHost", Resizer::NestedServersHost, false },
        Case { "NestedServersHostUnderOpenbox", Resizer::NestedServersHost, true }),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace

TEST_P(ScreenResizedFromOutsideTest, TheWindowFollowsTheScreensSize)
{
    ASSERT_TRUE(WaitForScreen(Solid(red)));
    const auto found = WaitForProgramWindow(client);
    ASSERT_TRUE(found);
    window = *found;

    ResizeFromViewer(grownSize);
    EXPECT_TRUE(WaitForScreen(Solid(red))) << "a larger screen: not all of it red";
    EXPECT_TRUE(WindowCovers(grownSize));

    Advance(client, model::advancesToPattern);
    ASSERT_TRUE(WaitForScreen(SameAs(PatternImage(grownSize, grownSize))))
        << "the pattern is not drawn for the larger screen";

    ResizeFromViewer(shrunkSize);
    EXPECT_TRUE(WindowCovers(shrunkSize));
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(grownSize, shrunkSize))))
        << "the pattern should stay as it was drawn until its next visit";
    Advance(client, model::ringLength);
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(shrunkSize, shrunkSize))))
        << "the pattern's next visit is not drawn for the smaller screen";

    client.TapKey(XK_Escape);
    EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program->Stderr(), "");
}
