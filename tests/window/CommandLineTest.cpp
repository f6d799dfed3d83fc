// The program takes no command line: whatever arguments it is given, including ones that look
// like options, it starts, steps and ends exactly as it does without them, and prints nothing.

#include "harness/ProgramOnScreen.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace window_test;

namespace {

struct Arguments {
    const char* name;
    std::vector<std::string> values;
    friend void PrintTo(const Arguments& arguments, std::ostream* out) { *out << arguments.name; }
};

class CommandLineTest : public testing::TestWithParam<Arguments> { };

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest,
    testing::Values(Arguments { "Help", { "--help" } }, Arguments { "ShortHelp", { "-h" } },
        Arguments { "Version", { "--version" } }, Arguments { "SeveralWords", { "one", "--two", "-3", "" } }),
    [](const testing::TestParamInfo<Arguments>& info) { return info.param.name; });

} // namespace

TEST_P(CommandLineTest, IsIgnored)
{
    ProgramOnScreen run({ 320, 200 }, GetParam().values);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    run.client.TapKey(XK_space);
    ASSERT_TRUE(run.WaitForScreen(Solid(green)));

    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stdout(), "");
    EXPECT_EQ(run.program.Stderr(), "");
}
