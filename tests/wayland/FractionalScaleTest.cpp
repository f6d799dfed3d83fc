// On a compositor that gives fractional scales through wp_fractional_scale_v1 (KWin), the
// program takes the scale it is given and draws on a buffer of the output's device size, laid
// over its window by a viewport at the window's logical size, with no buffer scale: one buffer
// pixel on each device pixel. One test reads the program's side of the conversation
// (WAYLAND_DEBUG), and that a run without it prints nothing; the other steps through the ring
// by Space and reads every device pixel of the output back.

#include "harness/ExpectedScreens.h"
#include "harness/KwinCompositor.h"
#include "harness/ProgramOnScreen.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include <linux/input-event-codes.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>

using namespace wayland_test;
using namespace window_test;

namespace {

struct FractionalCase {
    const char* name;
    const char* scale;
    int scale120; // the scale in 120ths, as the protocol sends it
    ScreenSize logical;
    ScreenSize device;
    friend void PrintTo(const FractionalCase& c, std::ostream* out) { *out << c.name; }
};

const FractionalCase fractionalCases[] = {
    { "Scale1_5", "1.5", 180, { 1280, 800 }, { 1920, 1200 } },
    { "Scale1_25", "1.25", 150, { 1280, 800 }, { 1600, 1000 } },
};

// One commit of a surface that carried a buffer, as the program sent it.
struct Frame {
    std::string surface;
    ScreenSize buffer;
    std::optional<ScreenSize> destination;
    int bufferScale = 1;
    int preferredScale120 = 0; // the last preferred scale the program had been told of
};

// The frames in WAYLAND_DEBUG's log of the program's requests and events.
std::vector<Frame> FramesIn(const std::string& log)
{
    static const std::regex createBuffer(
        R"(-> wl_shm_pool@\d+\.create_buffer\(new id (wl_buffer@\d+), \d+, (\d+), (\d+),)");
    static const std::regex getViewport(
        R"(-> wp_viewporter@\d+\.get_viewport\(new id (wp_viewport@\d+), (wl_surface@\d+)\))");
    static const std::regex setDestination(R"(-> (wp_viewport@\d+)\.set_destination\((-?\d+), (-?\d+)\))");
    static const std::regex bufferScale(R"(-> (wl_surface@\d+)\.set_buffer_scale\((\d+)\))");
    static const std::regex attach(R"(-> (wl_surface@\d+)\.attach\((wl_buffer@\d+|nil), )");
    static const std::regex commit(R"(-> (wl_surface@\d+)\.commit\(\))");
    static const std::regex preferred(R"(wp_fractional_scale_v1@\d+\.preferred_scale\((\d+)\))");

    std::map<std::string, ScreenSize> buffers;
    std::map<std::string, std::string> viewportSurface;
    std::map<std::string, std::optional<ScreenSize>> destinations;
    std::map<std::string, int> scales;
    std::map<std::string, std::string> attached;
    int preferredScale120 = 0;
    std::vector<Frame> frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, createBuffer))
            buffers[m[1]] = { std::stoi(m[2]), std::stoi(m[3]) };
        else if (std::regex_search(line, m, getViewport))
            viewportSurface[m[1]] = m[2];
        else if (std::regex_search(line, m, setDestination)) {
            const ScreenSize size { std::stoi(m[2]), std::stoi(m[3]) };
            destinations[viewportSurface[m[1]]] = size.width > 0 ? std::optional(size) : std::nullopt;
        } else if (std::regex_search(line, m, bufferScale))
            scales[m[1]] = std::stoi(m[2]);
        else if (std::regex_search(line, m, attach))
            attached[m[1]] = m[2];
        else if (std::regex_search(line, m, preferred))
            preferredScale120 = std::stoi(m[1]);
        else if (std::regex_search(line, m, commit)) {
            const auto buffer = attached.find(m[1]);
            if (buffer == attached.end() || !buffers.contains(buffer->second))
                continue;
            frames.push_back({ m[1], buffers[buffer->second], destinations[m[1]],
                scales.contains(m[1]) ? scales[m[1]] : 1, preferredScale120 });
            attached.erase(buffer);
        }
    }
    return frames;
}

// Passes once the program has put a frame over the logical size at buffer scale 1 on the screen
// at the scale it was given, of the device size or (a solid screen) a few pixels stretched, and
// has put none of another size since that scale came.
testing::AssertionResult DrawsInDevicePixels(const std::string& log, const FractionalCase& c)
{
    bool seen = false;
    for (const Frame& frame : FramesIn(log)) {
        if (frame.preferredScale120 != c.scale120 || (frame.buffer.width <= 1 && frame.buffer.height <= 1))
            continue; // before the scale came, or a one-pixel buffer beneath
        // A solid screen is a few pixels stretched over the same destination; a drawn one, the device's.
        const bool stretched = frame.buffer.width < c.device.width && frame.buffer.height < c.device.height;
        if ((!stretched && frame.buffer != c.device) || frame.destination != c.logical || frame.bufferScale != 1)
            return testing::AssertionFailure()
                << frame.surface << " showed a " << Describe(frame.buffer) << " buffer at buffer scale "
                << frame.bufferScale << " with the viewport's destination "
                << (frame.destination ? Describe(*frame.destination) : std::string("unset")) << ", where a "
                << Describe(c.device) << " buffer at buffer scale 1 over " << Describe(c.logical) << " was due";
        seen = true;
    }
    if (!seen)
        return testing::AssertionFailure() << "no frame was shown at the preferred scale " << c.scale120 << "/120";
    return testing::AssertionSuccess();
}

class FractionalScaleTest : public testing::TestWithParam<FractionalCase> { };

INSTANTIATE_TEST_SUITE_P(Scales, FractionalScaleTest, testing::ValuesIn(fractionalCases),
    [](const testing::TestParamInfo<FractionalCase>& info) { return std::string(info.param.name); });

// Passes if every capture passes check all through the quiet period.
testing::AssertionResult KeepsScreen(KwinCompositor& kwin, const ScreenCheck& check)
{
    const Deadline deadline { quietPeriod };
    while (!deadline.Passed()) {
        ScreenImage shown = kwin.Capture();
        if (auto kept = check(shown); !kept)
            return kept << SaveForInspection(shown);
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST_P(FractionalScaleTest, DrawsOneBufferPixelOnEachDevicePixel)
{
    const FractionalCase& c = GetParam();
    KwinCompositor kwin(c.logical, c.scale);

    std::vector<std::string> debugged = kwin.ProgramEnvironment();
    debugged.push_back("WAYLAND_DEBUG=client");
    ProgramUnderTest program(AsTestUser({}), debugged);
    testing::AssertionResult drawn = testing::AssertionFailure();
    EXPECT_TRUE(WaitUntil([&] { return static_cast<bool>(drawn = DrawsInDevicePixels(program.Stderr(), c)); }))
        << drawn.message() << "; KWin's log: " << kwin.Log();
    EXPECT_NE(program.Stderr().find("-> wp_fractional_scale_manager_v1@"), std::string::npos);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(DrawsInDevicePixels(program.Stderr(), c)); // and drew nothing else before it ended

    ProgramUnderTest quiet(AsTestUser({}), kwin.ProgramEnvironment());
    const ScreenCheck first = ScreenAfter(0, c.device);
    ASSERT_TRUE(WaitUntil([&] { return !quiet.IsRunning() || first(kwin.Capture()); })) << quiet.Output();
    ASSERT_TRUE(quiet.IsRunning());
    ASSERT_EQ(kill(quiet.Pid(), SIGTERM), 0);
    EXPECT_TRUE(quiet.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(quiet.Stderr(), "");
}

TEST_P(FractionalScaleTest, StepsThroughTheRingExactOnEveryDevicePixel)
{
    const FractionalCase& c = GetParam();
    KwinCompositor kwin(c.logical, c.scale);
    ProgramUnderTest program(AsTestUser({}), kwin.ProgramEnvironment());

    for (long advances = 0; advances <= static_cast<long>(model::ring.size()); ++advances) {
        if (advances > 0) {
            ASSERT_TRUE(kwin.Tap(KEY_SPACE));
        }
        const ScreenCheck check = ScreenAfter(advances, c.device);
        ScreenImage shown;
        testing::AssertionResult seen = testing::AssertionFailure();
        ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>(seen = check(shown = kwin.Capture())); }))
            << "after " << advances << " advances: " << seen.message() << SaveForInspection(shown) << program.Output();
    }
    ASSERT_TRUE(kwin.Tap(KEY_ESC));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
}

// The desktop's display settings change the scale while the program runs, between fractional
// scales and to a whole one. The device size stays: a solid screen covers every device pixel
// at the new scale, the pattern stays on the same device pixels, and the next screens are
// exact too.
TEST(FractionalScaleChangeTest, StaysExactOnEveryDevicePixel)
{
    const FractionalCase& start = fractionalCases[0];
    const ScreenSize device = start.device;
    KwinCompositor kwin(start.logical, start.scale);
    ProgramUnderTest program(AsTestUser({}), kwin.ProgramEnvironment());

    struct Step {
        const char* what;
        const char* scale; // the scale set first, or none
        int spaces;        // then this many advances
        long advancesSoFar;
    };
    const long pattern = static_cast<long>(model::ring.size()) - 1;
    const Step steps[] = {
        { "at start, at 1.5", nullptr, 0, 0 },
        { "1.5 to 1.25 on a solid screen", "1.25", 0, 0 },
        { "the pattern at 1.25", nullptr, static_cast<int>(pattern), pattern },
        { "1.25 to 2 on the pattern", "2", 0, pattern },
        { "the next screen at 2", nullptr, 1, pattern + 1 },
        { "2 to 1.5 on a solid screen", "1.5", 0, pattern + 1 },
        { "the pattern again at 1.5", nullptr, static_cast<int>(pattern), 2 * pattern + 1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.scale) {
            ASSERT_TRUE(kwin.SetScale(step.scale));
        }
        for (int i = 0; i < step.spaces; ++i)
            ASSERT_TRUE(kwin.Tap(KEY_SPACE));
        const ScreenCheck check = ScreenAfter(step.advancesSoFar, device);
        ScreenImage shown;
        testing::AssertionResult seen = testing::AssertionFailure();
        ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>(seen = check(shown = kwin.Capture())); }))
            << seen.message() << SaveForInspection(shown) << program.Output();
        // A scale change brings more than one configure and scale: the screen stays as it is after them.
        EXPECT_TRUE(KeepsScreen(kwin, check)) << program.Output();
    }
    ASSERT_TRUE(kwin.Tap(KEY_ESC));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
}
