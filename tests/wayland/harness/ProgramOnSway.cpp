#include "harness/ProgramOnSway.h"

#include "harness/TestUser.h"

#include <filesystem>

namespace wayland_test {

using namespace window_test;

std::vector<std::string> SessionEnvironment(const SwayCompositor& compositor, const SessionSetup& setup)
{
    std::vector<std::string> environment = EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER" });
    environment.push_back("XDG_RUNTIME_DIR=" + compositor.RuntimeDir());
    if (setup.waylandDisplaySet)
        environment.push_back("WAYLAND_DISPLAY=" + std::filesystem::path(compositor.SocketPath()).filename().string());
    if (setup.display)
        environment.push_back("DISPLAY=" + *setup.display);
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    return environment;
}

namespace {

// The outermost rows and columns, where the bare desktop is surely not under the pointer.
testing::AssertionResult EdgesShow(const ScreenImage& image, Rgb colour)
{
    const auto differs = [&](int x, int y) {
        return testing::AssertionFailure() << "(" << x << ", " << y << ") is " << HexColour(image.At(x, y));
    };
    for (int x = 0; x < image.Width(); ++x) {
        for (const int y : { 0, image.Height() - 1 }) {
            if (image.At(x, y) != colour)
                return differs(x, y);
        }
    }
    for (int y = 0; y < image.Height(); ++y) {
        for (const int x : { 0, image.Width() - 1 }) {
            if (image.At(x, y) != colour)
                return differs(x, y);
        }
    }
    return testing::AssertionSuccess();
}

} // namespace

testing::AssertionResult WaitForOutputs(SwayCompositor& compositor, OutputCapture& capture)
{
    for (std::size_t i = 0; i < compositor.Outputs().size(); ++i) {
        const ScreenSize wanted = compositor.Outputs()[i].mode;
        ScreenSize seen;
        if (!WaitUntil([&] { return (seen = capture.DeviceSize(OutputName(i))) == wanted; }))
            return testing::AssertionFailure()
                << OutputName(i) << " is " << Describe(seen) << " where " << Describe(wanted)
                << " was configured; sway's log: " << compositor.Log();
        testing::AssertionResult desktop = testing::AssertionSuccess();
        if (!WaitUntil(
                [&] { return static_cast<bool>(desktop = EdgesShow(capture.Capture(OutputName(i)), desktopColour)); }))
            return testing::AssertionFailure() << OutputName(i) << " does not show the desktop: " << desktop.message()
                                               << "; sway's log: " << compositor.Log();
    }
    return testing::AssertionSuccess();
}

ProgramOnSway::ProgramOnSway(const SessionSetup& setup, StartProgram start)
    : sway(setup.outputs)
    , capture(sway.SocketPath())
    , keyboard(sway)
    , pointer(sway.SocketPath(), sway.LogicalLayoutSize().width, sway.LogicalLayoutSize().height)
    , setup_(setup)
{
    if (auto ready = WaitForOutputs(sway, capture); !ready)
        throw std::runtime_error(ready.message());
    if (start == StartProgram::now)
        Start();
}

void ProgramOnSway::Start()
{
    const ScreenSize working = setup_.outputs[setup_.workingOutput].LogicalSize();
    if (auto pointed = PointAt(setup_.workingOutput, working.width / 2, working.height / 2); !pointed)
        throw std::runtime_error(pointed.message());
    if (auto focused = sway.Command("focus output " + OutputName(setup_.workingOutput)); !focused)
        throw std::runtime_error(focused.message());
    program = std::make_unique<ProgramUnderTest>(AsTestUser({}), SessionEnvironment(sway, setup_));
}

testing::AssertionResult ProgramOnSway::PointAt(std::size_t output, int logicalX, int logicalY)
{
    return pointer.MoveTo(sway.LogicalLeft(output) + logicalX, logicalY);
}

testing::AssertionResult ProgramOnSway::WaitForScreen(
    std::size_t output, const ScreenCheck& check, milliseconds timeout)
{
    const Deadline deadline { timeout };
    for (;;) {
        ScreenImage image = capture.Capture(OutputName(output));
        testing::AssertionResult result = check(image);
        // Asked after capturing: a screen that passes is the program's only if it still ran then.
        const std::optional<ExitStatus> ended = program->Ended();
        if (ended)
            return testing::AssertionFailure()
                << "the program ended with " << *ended << " while the test waited for " << OutputName(output)
                << " (last seen: " << (result ? "as expected" : result.message()) << "); " << program->Output()
                << SaveForInspection(image);
        if (result)
            return result;
        if (deadline.Passed())
            return testing::AssertionFailure()
                << OutputName(output) << " did not become as expected within " << timeout.count() / 1000
                << " s: " << result.message() << SaveForInspection(image);
        PollPause();
    }
}

testing::AssertionResult ProgramOnSway::KeepsScreen(std::size_t output, const ScreenCheck& check, milliseconds period)
{
    const std::string name = OutputName(output);
    return window_test::KeepsScreenOf(
        *program, [&] { return capture.Capture(name); }, check, period, name);
}

} // namespace wayland_test
