// When the Wayland window acknowledges a configure: with the layout that applies it, which is at
// once for a configure that changes nothing, and when the program takes its new canvas for one that
// changes what is drawn (announced once, however many configures come before the canvas is taken).
#include "runtime/wayland/LayoutChanges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using runtime::wayland::LayoutChanges;
using runtime::wayland::SurfaceLayout;

SurfaceLayout Sized(int width, int height)
{
    return { .canvasWidth = width,
        .canvasHeight = height,
        .bufferWidth = width,
        .bufferHeight = height,
        .bufferScale = 1,
        .viewportWidth = 0,
        .viewportHeight = 0,
        .geometryWidth = width,
        .geometryHeight = height };
}

// A configure with its serial and the layout made for it, an output change (no serial), or the
// program taking its canvas.
struct Step {
    enum class Kind { Configure, OutputChange, TakeCanvas } kind;
    SurfaceLayout layout {};
    std::uint32_t serial = 0;
};

Step Configure(std::uint32_t serial, int width, int height)
{
    return { Step::Kind::Configure, Sized(width, height), serial };
}
Step OutputChange(int width, int height) { return { Step::Kind::OutputChange, Sized(width, height) }; }
Step TakeCanvas() { return { Step::Kind::TakeCanvas }; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    // What the window does at each step: "R" announces a new canvas, "a5" acknowledges serial 5
    // (at once for a configure, with the canvas for TakeCanvas), "." nothing; one token a step.
    std::vector<std::string> expected;
    SurfaceLayout finally; // the layout drawn for at the end
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class LayoutChangesTest : public testing::TestWithParam<Case> { };

TEST_P(LayoutChangesTest, AcknowledgesEachConfigureWhereItsLayoutIsApplied)
{
    LayoutChanges changes;
    std::vector<std::string> done;
    const auto applied = [&] {
        const std::optional<std::uint32_t> serial = changes.Apply();
        return serial ? "a" + std::to_string(*serial) : std::string(".");
    };
    for (const Step& step : GetParam().steps) {
        if (step.kind == Step::Kind::TakeCanvas) {
            done.push_back(changes.Waiting() ? applied() : ".");
            continue;
        }
        if (step.kind == Step::Kind::Configure)
            changes.Configured(step.serial);
        const LayoutChanges::Step result = changes.Offer(step.layout);
        EXPECT_FALSE(result.announce && result.applyNow);
        done.push_back(result.applyNow ? applied() : result.announce ? "R" : ".");
    }
    EXPECT_EQ(done, GetParam().expected);
    EXPECT_EQ(changes.Current(), GetParam().finally);
    EXPECT_FALSE(changes.Waiting());
}

INSTANTIATE_TEST_SUITE_P(Sequences, LayoutChangesTest,
    testing::Values(
        // The first configure is acknowledged with the first canvas, nothing announced before it.
        Case { "First", { Configure(1, 640, 480), TakeCanvas() }, { ".", "a1" }, Sized(640, 480) },
        // Leaving full screen and coming back at the same size: acknowledged at once, no new canvas.
        Case { "ChangesNothing", { Configure(1, 640, 480), TakeCanvas(), Configure(2, 640, 480) }, { ".", "a1", "a2" },
            Sized(640, 480) },
        // A new size: announced, and acknowledged only when the canvas for it is taken.
        Case { "NewSize", { Configure(1, 640, 480), TakeCanvas(), Configure(2, 800, 600), TakeCanvas() },
            { ".", "a1", "R", "a2" }, Sized(800, 600) },
        // Several configures before the canvas is taken: announced once, the last acknowledged.
        Case { "SeveralBeforeTheCanvas",
            { Configure(1, 640, 480), TakeCanvas(), Configure(2, 800, 600), Configure(3, 1024, 768), TakeCanvas() },
            { ".", "a1", "R", ".", "a3" }, Sized(1024, 768) },
        // Back to the drawn size before the canvas is taken: still applied with the canvas.
        Case { "BackBeforeTheCanvas",
            { Configure(1, 640, 480), TakeCanvas(), Configure(2, 800, 600), Configure(3, 640, 480), TakeCanvas() },
            { ".", "a1", "R", ".", "a3" }, Sized(640, 480) },
        // An output change with nothing to acknowledge: nothing to commit; one that changes the
        // layout asks for a canvas with no configure beside it.
        Case { "OutputChanges",
            { Configure(1, 640, 480), TakeCanvas(), OutputChange(640, 480), OutputChange(1280, 960), TakeCanvas() },
            { ".", "a1", ".", "R", "." }, Sized(1280, 960) }),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}
