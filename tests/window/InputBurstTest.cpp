// A burst of 100,000 Space presses or 100,000 clicks, sent through XTest without waiting for
// anything: none of it is lost. The screen afterwards is the one the count says, and an Escape
// sent straight after a further burst, with no pause at all, still ends the program. The CPU
// time and the memory it took are recorded with the test's result, not judged here: the
// benchmarks do that.

#include "harness/ExpectedScreens.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
constexpr int burstLength = 100'000;
constexpr int tailLength = 10'000;
// However slow the machine: this only ends a hang.
constexpr milliseconds burstPatience { 180'000 };

struct Burst {
    const char* name;
    std::function<void(Display*)> sendOne; // one press and release, not yet sent to the server
    friend void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }
};

const Burst bursts[] = {
    { "SpacePresses",
        [](Display* display) {
            const KeyCode space = XKeysymToKeycode(display, XK_space);
            XTestFakeKeyEvent(display, space, True, CurrentTime);
            XTestFakeKeyEvent(display, space, False, CurrentTime);
        } },
    { "Clicks",
        [](Display* display) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        } },
};

void Send(XClient& client, const Burst& burst, int count)
{
    for (int i = 0; i < count; ++i)
        burst.sendOne(client.Raw());
    XFlush(client.Raw());
}

// The process's CPU time so far and its peak resident memory, for the record.
std::string Usage(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15) // utime, stime
            ticks += std::stol(field);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name, peak = "?";
    while (status >> name)
        if (name == "VmHWM:")
            status >> peak;
    return std::to_string(ticks * 1000 / sysconf(_SC_CLK_TCK)) + " ms CPU, peak " + peak + " kB";
}

class InputBurstTest : public testing::TestWithParam<Burst> { };

INSTANTIATE_TEST_SUITE_P(Inputs, InputBurstTest, testing::ValuesIn(bursts),
    [](const testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(InputBurstTest, LosesNothingAndEscapeStillEndsIt)
{
#ifdef DISPLAYTEST_SANITIZED
    // Minutes per burst under AddressSanitizer; the plain build runs it, and FloodTest's smaller
    // floods check the same paths for memory errors.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    run.client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    RecordProperty("at_start", Usage(run.program.Pid()));

    Send(run.client, GetParam(), burstLength);
    ASSERT_TRUE(SettlesOn(run, ScreenAfter(burstLength, screenSize), burstPatience))
        << "after " << burstLength << " advances sent at once";
    RecordProperty("after_burst", Usage(run.program.Pid()));

    Send(run.client, GetParam(), tailLength);
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0), burstPatience))
        << "Escape sent right after " << tailLength << " more did not end it";
    EXPECT_EQ(run.program.Stderr(), "");
}
