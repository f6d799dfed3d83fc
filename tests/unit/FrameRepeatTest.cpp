// When the X11 host puts a frame once more: a moment after each frame and each move, where a
// compositor runs. Each case is a timeline of what the host tells the rule, and the repeats it then makes.

#include "runtime/x11/FrameRepeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::FrameRepeat;
using namespace std::chrono_literals;

struct Step {
    enum What { Moved, FramePut } what;
    std::chrono::milliseconds at; // since the start
};

struct RepeatCase {
    const char* what;
    bool compositorRuns;
    std::vector<Step> steps;
    std::vector<std::chrono::milliseconds> repeats; // when frames are put once more
};

const std::vector<RepeatCase> repeatCases = {
    { "a frame, once more a moment later", true, { { Step::FramePut, 0ms } }, { 50ms } },
    { "frames far apart, each once more", true, { { Step::FramePut, 0ms }, { Step::FramePut, 500ms } },
        { 50ms, 550ms } },
    { "frames put in a burst: one repeat, of the last", true,
        { { Step::FramePut, 0ms }, { Step::FramePut, 10ms }, { Step::FramePut, 20ms } }, { 70ms } },
    { "the frame last put, again after a move that may have overtaken it", true,
        { { Step::FramePut, 0ms }, { Step::Moved, 1000ms } }, { 50ms, 1050ms } },
    { "a move and a frame together: one repeat", true,
        { { Step::FramePut, 0ms }, { Step::Moved, 1000ms }, { Step::FramePut, 1010ms } }, { 50ms, 1060ms } },
    { "a move before any frame repeats nothing of its own", true, { { Step::Moved, 0ms } }, {} },
    { "idle: nothing", true, {}, {} },
    { "no compositor: nothing is repeated", false,
        { { Step::FramePut, 0ms }, { Step::Moved, 1000ms }, { Step::FramePut, 1010ms } }, {} },
};

TEST(FrameRepeat, PutsEachFrameOnceMoreWhereACompositorRuns)
{
    const FrameRepeat::Clock::time_point start {};
    for (const RepeatCase& c : repeatCases) {
        FrameRepeat rule;
        rule.CompositorRuns(c.compositorRuns);
        std::vector<std::chrono::milliseconds> repeats;
        // Time goes by the millisecond; the host looks for a due repeat before each step.
        std::size_t next = 0;
        for (auto now = 0ms; now <= 3000ms; ++now) {
            const auto at = start + now;
            if (rule.TakeDueRepeat(at))
                repeats.push_back(now);
            for (; next < c.steps.size() && c.steps[next].at == now; ++next) {
                if (c.steps[next].what == Step::Moved)
                    rule.Moved(at);
                else
                    rule.FramePut(at);
            }
        }
        EXPECT_EQ(repeats, c.repeats) << c.what;
        EXPECT_EQ(rule.MillisecondsToRepeat(start + 3000ms), -1) << c.what;
    }
}

TEST(FrameRepeat, TellsTheWaitForTheRepeat)
{
    const FrameRepeat::Clock::time_point start {};
    FrameRepeat rule;
    rule.CompositorRuns(true);
    EXPECT_EQ(rule.MillisecondsToRepeat(start), -1);
    rule.FramePut(start + 10ms);
    EXPECT_EQ(rule.MillisecondsToRepeat(start + 10ms), 50);
    EXPECT_EQ(rule.MillisecondsToRepeat(start + 59ms + 500us), 1); // rounded up: the wait never ends early
    EXPECT_FALSE(rule.TakeDueRepeat(start + 59ms));
    EXPECT_EQ(rule.MillisecondsToRepeat(start + 70ms), 0);
    EXPECT_TRUE(rule.TakeDueRepeat(start + 70ms));
    EXPECT_FALSE(rule.TakeDueRepeat(start + 71ms));
}

} // namespace
