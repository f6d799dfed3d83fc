// The fuzzer's own check: its guards see a stray write.
#include "runtime/headless/CanvasMemory.h"

#include <gtest/gtest.h>

namespace {

TEST(GuardedCanvas, SeesAWriteOutsideTheCanvas)
{
    const runtime::CanvasMemory buffer(5, 3, {}, true);
    const runtime::Canvas& canvas = buffer.Canvas();
    ASSERT_GT(canvas.pitch, canvas.width);
    canvas.Row(1)[4] = 0; // the last pixel of a row is inside
    EXPECT_FALSE(buffer.Damage());
    if (runtime::GuardsArePoisoned()) {
        EXPECT_DEATH(canvas.Row(1)[5] = 0, "use-after-poison");
        return;
    }
    canvas.Row(1)[5] = 0;
    const auto damage = buffer.Damage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(*damage, "a pixel was written past the end of row 1 of the 5x3 canvas (word 0 of it)");
}

}
