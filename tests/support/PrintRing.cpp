// Prints the ring, one screen a line: its file stem, its ground as RRGGBB, and "solid" or
// "pattern". For tools written in other languages, so that the ring stays written once.
#include "support/ScreenRing.h"

#include <cstdio>

int main()
{
    for (std::size_t position = 0; position < model::ring.size(); ++position) {
        const model::RingScreen& screen = model::ring[position];
        std::printf("%s %02X%02X%02X %s\n", model::FileStem(position).c_str(), screen.ground.red, screen.ground.green,
            screen.ground.blue, screen.pattern ? "pattern" : "solid");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
