#include "runtime/x11/X11Input.h"

#include "runtime/Event.h"

#include <gtest/gtest.h>

namespace {

TEST(X11Input, ButtonsAndModifiersAsTheProgramKnowsThem)
{
    EXPECT_EQ(runtime::ButtonOfX(1), runtime::leftButton);
    EXPECT_EQ(runtime::ButtonOfX(2), runtime::middleButton);
    EXPECT_EQ(runtime::ButtonOfX(3), runtime::rightButton);
    for (const std::uint8_t wheelOrSide : { 4, 5, 6, 7, 8, 9 })
        EXPECT_EQ(runtime::ButtonOfX(wheelOrSide), 0) << "button " << int { wheelOrSide };

    // Shift, Lock, Control, Mod1 (Alt), Mod2 (Num Lock), Mod4 (Super), then the first button.
    EXPECT_EQ(runtime::ShiftOfX(0x0001), runtime::shiftMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0002), 0) << "Caps Lock";
    EXPECT_EQ(runtime::ShiftOfX(0x0004), runtime::ctrlMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0008), runtime::altMask);
    EXPECT_EQ(runtime::ShiftOfX(0x0010 | 0x0040 | 0x0100), 0) << "Num Lock, Super and a held button";
    EXPECT_EQ(runtime::ShiftOfX(0x000D), runtime::shiftMask | runtime::ctrlMask | runtime::altMask);
}

} // namespace
