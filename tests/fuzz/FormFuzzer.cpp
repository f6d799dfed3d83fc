// The libFuzzer entry: any input that breaks a check is a crash, saved by libFuzzer.
#include "FormSession.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = fuzz::PlayFormSession({ data, size })) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
