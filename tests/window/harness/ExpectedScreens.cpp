#include "harness/ExpectedScreens.h"

#include "support/PatternExpectation.h"

namespace window_test {

ScreenImage PatternImage(ScreenSize drawnFor, ScreenSize shown)
{
    const PatternExpectation pattern(drawnFor.width, drawnFor.height);
    ScreenImage image(shown, kBlack);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (pattern.White(x, y))
                image.Set(x, y, kWhite);
    return image;
}

ScreenCheck ScreenAfter(long advances, ScreenSize size)
{
    static constexpr Rgb solid[] = { kRed, kGreen, kBlue, kBlack, kWhite };
    const long index = advances % 6;
    if (index < 5)
        return Solid(solid[index]);
    return SameAs(PatternImage(size, size));
}

testing::AssertionResult SettlesOn(ProgramOnScreen& run, const ScreenCheck& check, milliseconds timeout)
{
    const Deadline deadline { timeout };
    for (;;) {
        if (auto shown = run.WaitForScreen(check, timeout); !shown)
            return shown;
        auto kept = run.KeepsScreen(check, milliseconds { 1'000 });
        if (kept || deadline.Passed())
            return kept;
    }
}

} // namespace window_test
