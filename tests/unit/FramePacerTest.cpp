// When the Wayland window lets a frame go: one at a time, never while every buffer is the
// compositor's, and a frame passed over is never lost: once it can go the window is asked for the
// newest state exactly once, however many frames were passed over meanwhile.
#include "runtime/wayland/FramePacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::wayland::FramePacer;

// One step of what happens to the window; `buffer` says whether a buffer is at hand then.
struct Step {
    enum class Kind { Present, Shown, Released } kind;
    bool buffer = true;
};

Step Present(bool buffer = true) { return { Step::Kind::Present, buffer }; }
Step Shown(bool buffer = true) { return { Step::Kind::Shown, buffer }; }
Step Released(bool buffer = true) { return { Step::Kind::Released, buffer }; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    // For each step, what the window does: 'C' commits a frame, 'S' skips it, 'A' asks for the
    // newest state again, '.' nothing.
    std::string expected;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class FramePacerTest : public testing::TestWithParam<Case> { };

TEST_P(FramePacerTest, LetsOneFrameGoAtATimeAndOwesNoneForLong)
{
    FramePacer pacer;
    std::string done;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Kind::Present:
            if (pacer.MayPresent(step.buffer)) {
                pacer.Committed();
                done += 'C';
            } else {
                done += 'S';
            }
            break;
        case Step::Kind::Shown:
            done += pacer.Shown(step.buffer) ? 'A' : '.';
            break;
        case Step::Kind::Released:
            done += pacer.BufferReleased(step.buffer) ? 'A' : '.';
            break;
        }
    }
    EXPECT_EQ(done, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FramePacerTest,
    testing::Values(
        // Events one at a time, each frame shown before the next: every one goes at once.
        Case { "OneAtATime", { Present(), Shown(), Present(), Shown(), Present() }, "C.C.C" },
        // A burst while the first is on its way: passed over, then asked for once.
        Case { "BurstWhileOnItsWay", { Present(), Present(), Present(), Present(), Shown(), Present(), Shown() },
            "CSSSAC." },
        // Every buffer the compositor's: owed until one comes back, even after the last was shown.
        Case { "NoBufferUntilOneComesBack",
            { Present(), Shown(), Present(false), Released(false), Released(true), Present(), Shown() }, "C.S.AC." },
        // A buffer comes back while the frame before is still on its way: the owed one waits for both.
        Case { "ReleasedBeforeShown", { Present(), Present(false), Released(), Shown(), Present() }, "CS.AC" },
        // Nothing owed: a release or a sync asks for nothing.
        Case { "NothingOwed", { Released(), Present(), Released(), Shown(), Shown() }, ".C..." },
        // Asked for again, but the frame still cannot go: owed again, asked for again later.
        Case { "OwedTwice",
            { Present(), Present(), Shown(false), Released(), Present(false), Released(), Present(), Shown() },
            "CS.ASAC." }),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}
