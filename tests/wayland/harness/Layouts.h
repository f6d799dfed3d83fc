#pragma once
// The output layouts every Wayland case runs on: what users' screens are.

#include "harness/ProgramOnSway.h"

#include <ostream>

namespace wayland_test {

struct Layout {
    const char* name;
    SessionSetup setup;

    [[nodiscard]] const OutputSetup& Working() const { return setup.outputs[setup.workingOutput]; }
    friend void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }
};

[[nodiscard]] inline SessionSetup Outputs(std::vector<OutputSetup> outputs, std::size_t working = 0)
{
    SessionSetup setup;
    setup.outputs = std::move(outputs);
    setup.workingOutput = working;
    return setup;
}

inline const Layout layouts[] = {
    { "Scale1Even", Outputs({ { { 1280, 800 }, "1" } }) },
    { "Scale1Odd", Outputs({ { { 1023, 767 }, "1" } }) },
};

// Where the exits are tried: the smallest set that has each kind of output.
inline const Layout exitLayouts[] = {
    { "Scale1Even", Outputs({ { { 1280, 800 }, "1" } }) },
};

inline std::string LayoutName(const testing::TestParamInfo<Layout>& info) { return info.param.name; }

} // namespace wayland_test
