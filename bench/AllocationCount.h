#pragma once
// Counts every allocation the process makes through operator new, so that a benchmark can
// show that its timed loop allocates nothing.

#include <cstdint>

namespace bench {

[[nodiscard]] std::uint64_t AllocationsSoFar();

}
