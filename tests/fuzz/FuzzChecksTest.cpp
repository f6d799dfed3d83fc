// The fuzzer's own check: its guards see a stray write.
#include "GuardedHost.h"

#include <gtest/gtest.h>

namespace {

TEST(GuardedBuffer, SeesAWriteOutsideTheCanvas)
{
    const fuzz::GuardedBuffer buffer(5, 3, {});
    const runtime::Canvas& canvas = buffer.Canvas();
    ASSERT_GT(canvas.pitch, canvas.width);
    canvas.Row(1)[4] = 0; // the last pixel of a row is inside
    EXPECT_FALSE(buffer.Damage());
    if (fuzz::GuardsArePoisoned()) {
        EXPECT_DEATH(canvas.Row(1)[5] = 0, "use-after-poison");
        return;
    }
    canvas.Row(1)[5] = 0;
    const auto damage = buffer.Damage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(*damage, "a pixel was written past the end of row 1 of the 5x3 canvas (word 0 of it)");
}

}
