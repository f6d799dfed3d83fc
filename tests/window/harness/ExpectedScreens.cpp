#include "harness/ExpectedScreens.h"

#include "support/ExpectedScreen.h"

#include <X11/keysym.h>

#include <vector>

namespace window_test {

namespace {

// The server's pixels, as ScreenImage holds them.
constexpr runtime::PixelFormat hexFormat { 16, 8, 0 };

}

Rgb Hex(runtime::Rgb colour) { return hexFormat.Encode(colour); }

ScreenImage PatternImage(ScreenSize drawnFor, ScreenSize shown)
{
    const auto pattern = model::ExpectedScreen::Pattern({ drawnFor.width, drawnFor.height });
    ScreenImage image(shown, Hex(model::black));
    std::vector<std::uint32_t> row;
    for (int y = 0; y < shown.height; ++y) {
        pattern.Row(y, shown.width, hexFormat, row);
        for (int x = 0; x < shown.width; ++x)
            image.Set(x, y, row[static_cast<std::size_t>(x)]);
    }
    return image;
}

ScreenCheck ScreenAfter(long advances, ScreenSize size)
{
    const model::RingScreen& screen = model::ScreenAfter(advances);
    if (screen.pattern)
        return SameAs(PatternImage(size, size));
    return Solid(Hex(screen.ground));
}

void Advance(XClient& client, int times)
{
    for (int i = 0; i < times; ++i)
        client.TapKey(XK_space);
}

testing::AssertionResult SettlesOn(ProgramOnScreen& run, const ScreenCheck& check, milliseconds timeout)
{
    const Deadline deadline { timeout };
    for (;;) {
        if (auto shown = run.WaitForScreen(check, timeout); !shown)
            return shown;
        auto kept = run.KeepsScreen(check, settlePeriod);
        if (kept || deadline.Passed())
            return kept;
    }
}

} // namespace window_test
