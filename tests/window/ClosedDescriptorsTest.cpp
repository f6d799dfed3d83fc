// Started with stdin, stdout and stderr closed (by a launcher, a service, `cmd <&- >&- 2>&-`), the
// program opens descriptors 0, 1 and 2 on /dev/null before anything else, so that its X
// connection never takes one of their numbers and no line written to stderr can reach the X
// protocol stream; it shows the whole ring exactly and ends with status 0.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnScreen.h"
#include "support/ScreenRing.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

// What descriptor fd of the process is: "/dev/null", "socket:[1234]", ...; empty when closed.
std::string DescriptorTarget(pid_t pid, int fd)
{
    std::error_code error;
    const auto target
        = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

} // namespace

TEST(ClosedDescriptorsTest, StandardDescriptorsAreNullAndTheRingRuns)
{
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    // The shell closes the three, then becomes the program.
    ProgramUnderTest program(server.DisplayName(),
        ProgramOptions { .arguments = {},
            .environment = {},
            .wrapper = { "/bin/sh", "-c", "exec \"$@\" <&- >&- 2>&-", "closing" } });
    ASSERT_TRUE(WaitForScreenOf(program, client, Solid(red)));

    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(DescriptorTarget(program.Pid(), fd), "/dev/null") << "descriptor " << fd;
    bool connected = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(program.Pid()) + "/fd"))
        connected
            = connected || DescriptorTarget(program.Pid(), std::stoi(entry.path().filename())).starts_with("socket:");
    EXPECT_TRUE(connected) << "no connection to the X server among its descriptors";

    for (long advances = 1; advances <= model::ringLength; ++advances) {
        client.TapKey(XK_space);
        ASSERT_TRUE(WaitForScreenOf(program, client, ScreenAfter(advances, screenSize))) << "after " << advances;
    }
    client.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
}
