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

// Inline, as the tables below that copy them are: so they are made before the tables in any
// translation unit's order.
inline const Layout scale1Even { "Scale1Even", Outputs({ { { 1280, 800 }, "1" } }) };
inline const Layout scale2 { "Scale2", Outputs({ { { 2560, 1600 }, "2" } }) };
// Neither 2560 nor 1600 divides by 1.5, nor 1366 or 768 by 1.25: the logical sizes are rounded.
inline const Layout scale1_5 { "Scale1_5", Outputs({ { { 2560, 1600 }, "1.5" } }) };
inline const Layout scale1_25 { "Scale1_25", Outputs({ { { 1366, 768 }, "1.25" } }) };
// The user works on the second output, of another size and scale than the first.
inline const Layout secondOfTwoOutputs { "SecondOfTwoOutputs",
    Outputs({ { { 1280, 800 }, "1" }, { { 1920, 1200 }, "2" } }, 1) };

inline const Layout layouts[] = {
    scale1Even,
    { "Scale1Odd", Outputs({ { { 1023, 767 }, "1" } }) },
    scale2,
    scale1_5,
    scale1_25,
    secondOfTwoOutputs,
};

// Where the exits are tried: the smallest set that has each kind of output.
inline const Layout exitLayouts[] = { scale1Even, scale1_5, secondOfTwoOutputs };

inline std::string LayoutName(const testing::TestParamInfo<Layout>& info) { return info.param.name; }

} // namespace wayland_test
