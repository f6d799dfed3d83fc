// With no X server to show its window on, and no graphics device for the console, the program
// says so in one line on stderr and ends with status 1, at once.

#include "harness/ProgramUnderTest.h"
#include "harness/UnusedDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace window_test;

namespace {

enum class MissingServer { NothingListens, DisplayUnset };

const char* Name(MissingServer missing)
{
    return missing == MissingServer::NothingListens ? "NothingListens" : "DisplayUnset";
}

void PrintTo(MissingServer missing, std::ostream* out) { *out << Name(missing); }

class NoDisplayTest : public testing::TestWithParam<MissingServer> { };

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplayTest,
    testing::Values(MissingServer::NothingListens, MissingServer::DisplayUnset),
    [](const testing::TestParamInfo<MissingServer>& info) { return std::string(Name(info.param)); });

} // namespace

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithStatusOne)
{
    // With no display named the console is next; on a machine with a graphics device of its
    // own that would take the machine's screen (the console tests run that in a virtual machine).
    if (GetParam() == MissingServer::DisplayUnset && std::filesystem::exists("/dev/dri"))
        GTEST_SKIP() << "this machine has a graphics device, which the program would take";
    std::unique_ptr<UnusedDisplay> unused;
    std::optional<std::string> display;
    if (GetParam() == MissingServer::NothingListens) {
        unused = std::make_unique<UnusedDisplay>();
        display = unused->Name();
    }
    ProgramUnderTest program(display);
    EXPECT_TRUE(program.FailsInOneLine("displaytest: cannot open the display: "));
}
