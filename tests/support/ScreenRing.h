#pragma once
// The screens of the ring as a user sees them, in the order they come. Written from what each
// screen is meant to look like, not from form1's code, so that the tests can catch a fault there.

#include "runtime/Color.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace model {

inline constexpr runtime::Rgb black { 0, 0, 0 };
inline constexpr runtime::Rgb white { 0xFF, 0xFF, 0xFF };
// The colour of the pattern's figures.
inline constexpr runtime::Rgb patternInk = white;

struct RingScreen {
    std::string_view name;
    runtime::Rgb ground;  // the colour that fills the whole screen
    bool pattern = false; // the pattern's figures drawn over the ground
};

// The first is the one shown at start-up; each advance shows the next, and the last is
// followed by the first.
inline constexpr std::array<RingScreen, 6> ring { {
    { "red", { 0xFF, 0, 0 } },
    { "green", { 0, 0xFF, 0 } },
    { "blue", { 0, 0, 0xFF } },
    { "black", black },
    { "white", white },
    { "pattern", black, true },
} };

// Advances that come back to the same screen.
inline constexpr int ringLength = static_cast<int>(ring.size());
// Advances from the start to the pattern.
inline constexpr int advancesToPattern = [] {
    int advances = 0;
    while (!ring[static_cast<std::size_t>(advances)].pattern)
        ++advances;
    return advances;
}();

// The position in the ring after that many advances from the start.
[[nodiscard]] constexpr std::size_t PositionAfter(long advances)
{
    return static_cast<std::size_t>(advances % static_cast<long>(ring.size()));
}
[[nodiscard]] constexpr const RingScreen& ScreenAfter(long advances) { return ring[PositionAfter(advances)]; }

// "1-red", "6-pattern": the names the pictures of the screens are kept under.
[[nodiscard]] inline std::string FileStem(std::size_t position)
{
    return std::to_string(position + 1) + "-" + std::string(ring[position].name);
}

}
