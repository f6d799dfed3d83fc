#pragma once
// The screens the program shows, from the test model, as checks on what the server shows.

#include "harness/ProgramOnScreen.h"
#include "harness/ScreenImage.h"

#include "runtime/Color.h"
#include "support/ScreenRing.h"

namespace window_test {

// The pattern as drawn for a client area of drawnFor pixels, seen on a screen of size shown
// (no larger than drawnFor: a pattern is kept as it was drawn until its next visit).
[[nodiscard]] ScreenImage PatternImage(ScreenSize drawnFor, ScreenSize shown);

// 0xRRGGBB, as the server's pixels are compared.
[[nodiscard]] Rgb Hex(runtime::Rgb colour);

// The screen after the given number of advances from the start, on a screen of that size.
[[nodiscard]] ScreenCheck ScreenAfter(long advances, ScreenSize size);

// Advances the program the given number of screens, by Space.
void Advance(XClient& client, int times);

// Passes once the screen passes check and then keeps passing it for the settle period. After a burst
// of input, that tells the end of it: while events still come in the screen changes with
// each, passing through the same screen every sixth.
testing::AssertionResult SettlesOn(
    ProgramOnScreen& run, const ScreenCheck& check, milliseconds timeout = milliseconds { 120'000 });

} // namespace window_test
