// Input far faster than a person sends it: 10,000 Space presses, then 10,000 clicks, each
// batch sent as fast as the X server takes it. Every one is handled, in order: the screen
// afterwards is the one the count says, the program's memory stays within a bound, and
// Escape still ends it at once. A burst that ends in input the program ignores still shows
// its last screen. A signal that comes while input keeps arriving ends it the usual way, not
// held up behind the input.

#include "harness/CpuLimit.h"
#include "harness/ExpectedScreens.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
constexpr int floodPresses = 10'000;
// Seen: about 0.1 MB more after a second round, 17 MB more at the peak than at the start
// (the queues). AddressSanitizer keeps freed memory aside for a while, so it needs more room.
// The share of a processor that leaves the program slower than the input: small enough that
// XTest outruns it, large enough that the end, which reads the input waiting before the
// server's last answer, takes far less than the 5 s after which the end is forced.
#ifdef DISPLAYTEST_SANITIZED
constexpr long growthAllowedKb = 8 * 1024;
constexpr long peakGrowthAllowedKb = 256 * 1024;
constexpr int slowProcessorPercent = 10;
#else
constexpr long growthAllowedKb = 1024;
constexpr long peakGrowthAllowedKb = 64 * 1024;
constexpr int slowProcessorPercent = 2;
#endif

struct Memory {
    long residentKb = -1; // VmRSS
    long peakKb = -1;     // VmHWM
};

Memory MemoryOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == "VmRSS:" && status >> value)
            memory.residentKb = value;
        else if (name == "VmHWM:" && status >> value)
            memory.peakKb = value;
    }
    return memory;
}

// Sends every event without waiting for the server in between; returns once it has them all.
void FloodSpace(XClient& client, int count)
{
    Display* display = client.Raw();
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    for (int i = 0; i < count; ++i) {
        XTestFakeKeyEvent(display, space, True, CurrentTime);
        XTestFakeKeyEvent(display, space, False, CurrentTime);
    }
    XSync(display, False);
}

void FloodClicks(XClient& client, int count)
{
    Display* display = client.Raw();
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
}

} // namespace

TEST(FloodTest, HandlesEveryPressAndClickInOrderWithinBoundedMemory)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    run.client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    const Memory atStart = MemoryOf(run.program.Pid());

    // The first round grows the buffers that hold events waiting to be handled to what such a
    // flood needs; a second round must find them big enough.
    long advances = 0;
    Memory afterRound[2];
    for (int round = 0; round < 2; ++round) {
        FloodSpace(run.client, floodPresses);
        advances += floodPresses;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(advances, screenSize)))
            << "after " << advances << " advances, the last by Space";
        FloodClicks(run.client, floodPresses);
        advances += floodPresses;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(advances, screenSize)))
            << "after " << advances << " advances, the last by clicks";
        afterRound[round] = MemoryOf(run.program.Pid());
    }
    RecordProperty("memory_kb",
        std::to_string(atStart.residentKb) + " at start, " + std::to_string(afterRound[0].residentKb) + " and "
            + std::to_string(afterRound[1].residentKb) + " after each round, peak "
            + std::to_string(afterRound[1].peakKb));
    EXPECT_LE(afterRound[1].residentKb - afterRound[0].residentKb, growthAllowedKb)
        << "the memory grew in the second round";
    EXPECT_LE(afterRound[1].peakKb - atStart.peakKb, peakGrowthAllowedKb);

    // 40,000 advances leave the screen before the pattern.
    FloodSpace(run.client, 1);
    EXPECT_TRUE(SettlesOn(run, ScreenAfter(advances + 1, screenSize)));
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stderr(), "");
}

// A burst whose last events are ones the program takes no notice of (turns of the wheel): the
// screen its Space presses add up to is shown all the same, with nothing sent after them.
TEST(FloodTest, ABurstEndingInInputTheProgramIgnoresShowsItsLastScreen)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    run.client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    Display* display = run.client.Raw();
    long advances = 0;
    for (int round = 0; round < 3; ++round) {
        const int presses = 1000 + round;
        FloodSpace(run.client, presses);
        for (int i = 0; i < 50; ++i) {
            XTestFakeButtonEvent(display, 4, True, CurrentTime);
            XTestFakeButtonEvent(display, 4, False, CurrentTime);
        }
        XSync(display, False);
        advances += presses;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(advances, screenSize), milliseconds { 30'000 }))
            << "after " << advances << " advances";
    }
}

// A signal that comes while input keeps arriving faster than the program reads it ends the
// program the usual way: it is looked at before every event, not only once the input runs dry.
// Input outruns the program where its processor is slow or busy: here it is held to a small
// share of one. Held up behind the input, the signal would be honoured only by the forced end,
// 5 s after it, with status 1 and a line.
TEST(FloodTest, ASignalWhileInputKeepsArrivingEndsItTheUsualWay)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    run.client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    ASSERT_TRUE(WaitUntil([&] { return run.client.PointerImageIsBlank(); }));
    const CpuLimit slow(run.program.Pid(), slowProcessorPercent);
    if (!slow.WhyNot().empty())
        GTEST_SKIP() << "the program cannot be slowed here: " << slow.WhyNot();

    FloodSpace(run.client, floodPresses);
    ASSERT_EQ(kill(run.program.Pid(), SIGTERM), 0);
    const Deadline hang(forcedEndPatience);
    while (!run.program.Ended() && !hang.Passed())
        FloodSpace(run.client, 1000);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stderr(), "");
    EXPECT_TRUE(run.client.WaitForScreen(Solid(bareRootColour)));
    EXPECT_FALSE(run.client.PointerImageIsBlank()) << "the pointer is still hidden";
}
