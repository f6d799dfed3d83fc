// The real displaytest binary end to end on a private headless sway, beside the bench's own bare
// wl_shm client (displaytest_wayland_floor, the floor) showing the same screens: start-up to
// every device pixel red, Space to the next screen, CPU used while idle, peak resident memory,
// and a burst of Space presses, at each output size and scale. The two programs' runs alternate.
//
// "On the screen" means in the output as sway composed it, read back through wlr-screencopy:
// every device pixel of the whole output is compared with the model for each screen that
// counts. Start-up and Space are timed to the frame that first showed the screen, by sway's own
// time for that frame (FrameWatch: every frame composed is copied, the next copy asked for
// while the last is compared), so they include neither a copy's own cost nor the wait for a
// copy asked for after the screen came; what a copy alone costs is still printed. Start-up runs
// from just before the fork (through setpriv's exec, the same for both programs) to that
// frame; Escape from the key sent to the process gone (its pidfd readable). Keys come from one
// virtual keyboard that stays plugged in.
//
// The burst: 100,000 Space press/release pairs sent as fast as sway takes them. Afterwards the
// screen must be the one the count of presses says (once it stops changing), and Escape must
// end the program with status 0; the time Escape takes, the program's CPU and sway's CPU over
// the burst are printed.
//
// Usage: displaytest_wayland_endtoend [--outputs 1920x1080@1,1920x1080@2,3840x2160@1,3840x2160@2] [--startups 11]
//                                     [--advances 60] [--idle-seconds 5] [--burst 100000]
#include "bench/ProcessStats.h"
#include "bench/ProgramRun.h"
#include "bench/Statistics.h"
#include "bench/wayland/FrameWatch.h"
#include "harness/ExpectedScreens.h"
#include "harness/KeyboardDevice.h"
#include "harness/ProgramOnSway.h"
#include "harness/TestUser.h"
#include "support/ScreenRing.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace window_test;
using bench::Median;
using bench::Worst;
using wayland_test::OutputCapture;
using wayland_test::OutputSetup;

constexpr int refreshHz = 1000;
// How long the screen must stay the same after a burst before it counts as settled.
constexpr milliseconds settledFor { 1'000 };

struct Options {
    std::vector<OutputSetup> outputs { { { 1920, 1080 }, "1" }, { { 1920, 1080 }, "2" }, { { 3840, 2160 }, "1" },
        { { 3840, 2160 }, "2" } };
    int startups = 11;
    int advances = 60;
    int idleSeconds = 5;
    long burst = 100'000;
};

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> escapeMs;
    std::vector<double> advanceMs;
    std::vector<double> patternMs; // the advances among them that showed the pattern
    bench::CpuTime idle;
    long peakAfterRedKib = 0;    // once red is up
    long peakAfterSolidsKib = 0; // once every solid screen has been shown, before the pattern
    long peakKib = 0;
    int frameMappings = 0;
    double cpuPerAdvanceMs = 0;
    double compositorCpuPerAdvanceMs = 0;
    double faultsPerAdvance = 0;
    // The burst.
    bool burstSurvived = false;
    bool burstScreenRight = false;
    double burstSendMs = 0;
    double burstSettleMs = 0;
    double burstCpuMs = 0;
    double burstCompositorCpuMs = 0;
    double escapeAfterBurstMs = 0;
    std::string burstEnding;
};

struct Program {
    std::string name;
    std::vector<std::string> command;
};

// What it showed that the model of the screens does not, and what it said.
struct Likeness {
    int screensUnlike = 0;
    std::string firstDifference;
    std::string printed;
};

double CpuMs(const bench::CpuTime& before, const bench::CpuTime& after)
{
    return static_cast<double>(after.nanoseconds - before.nanoseconds) / 1e6;
}

// The CPU time so far of a process that may have ended (then: what it had when last asked).
bench::CpuTime CpuTimeIfRunning(pid_t pid, const bench::CpuTime& last)
{
    try {
        return bench::CpuTimeOf(pid);
    } catch (const std::exception&) {
        return last;
    }
}

// A private sway with one output, the bench's keyboard plugged in, and the copy client on the output.
struct Stage {
    explicit Stage(const OutputSetup& output)
        : sway({ output })
        , capture(sway.SocketPath())
        , keyboard(sway.SocketPath())
        , device(output.mode)
        , watch(sway.SocketPath(), output.mode.width, output.mode.height)
    {
        if (auto ready = wayland_test::WaitForOutputs(sway, capture); !ready)
            throw std::runtime_error(ready.message());
        // The compositor draws a frame, and copies the output, on its output's refresh: at the
        // headless default of 60 Hz that alone would be most of every figure.
        const std::string mode = Describe(output.mode) + "@" + std::to_string(refreshHz) + "Hz";
        if (auto fast = sway.Command("output " + wayland_test::OutputName(0) + " mode " + mode); !fast)
            throw std::runtime_error(fast.message());
    }

    [[nodiscard]] ScreenImage Whole() { return capture.Capture(wayland_test::OutputName(0)); }

    // The moment a copy of the whole output came back that passes check.
    [[nodiscard]] std::optional<Clock::time_point> WaitFor(const ScreenCheck& check, milliseconds timeout = patience)
    {
        const Deadline deadline { timeout };
        while (!deadline.Passed()) {
            if (check(Whole()))
                return Clock::now();
        }
        return std::nullopt;
    }

    void WaitUntilBare()
    {
        if (!WaitFor(Solid(wayland_test::desktopColour)))
            throw std::runtime_error("a window stayed on the output after its program ended");
    }

    // The readback alone: copies of the bare desktop, each timed.
    std::vector<double> CopyTimes(int copies)
    {
        std::vector<double> times;
        for (int i = 0; i < copies; ++i) {
            const auto asked = Clock::now();
            (void)Whole();
            times.push_back(bench::Milliseconds(Clock::now() - asked));
        }
        return times;
    }

    double Advance(bench::ProgramRun& program, const std::string& name, long advances)
    {
        watch.Arm();
        const auto pressed = Clock::now();
        keyboard.Press(KEY_SPACE);
        const auto shown = watch.Wait(model::ScreenAfter(advances), patience);
        keyboard.Release(KEY_SPACE);
        if (!shown)
            throw std::runtime_error(name + " did not show the next screen after Space; " + program.Output());
        return bench::Milliseconds(*shown - pressed);
    }

    std::unique_ptr<bench::ProgramRun> Start(const Program& program)
    {
        return std::make_unique<bench::ProgramRun>(
            wayland_test::AsTestUser(program.command), wayland_test::SessionEnvironment(sway, {}));
    }

    wayland_test::SwayCompositor sway;
    OutputCapture capture;
    wayland_test::KeyboardDevice keyboard;
    ScreenSize device;
    bench::FrameWatch watch;
};

// One start-up, to every device pixel red; the program is left running.
std::unique_ptr<bench::ProgramRun> StartOnce(Stage& stage, const Program& program, Figures& figures)
{
    stage.watch.Arm();
    const auto started = Clock::now();
    auto run = stage.Start(program);
    const auto shown = stage.watch.Wait(model::ScreenAfter(0), patience);
    if (!shown)
        throw std::runtime_error(program.name + " did not show red on every device pixel; " + run->Output());
    figures.startupMs.push_back(bench::Milliseconds(*shown - started));
    return run;
}

// Escape, timed to the process gone; then the output bare again.
void EscapeAndClear(Stage& stage, std::unique_ptr<bench::ProgramRun>& run, Figures& figures)
{
    const int gone = static_cast<int>(syscall(SYS_pidfd_open, run->Pid(), 0));
    if (gone < 0)
        throw std::runtime_error("pidfd_open failed");
    const auto pressed = Clock::now();
    stage.keyboard.Press(KEY_ESC);
    pollfd ended { gone, POLLIN, 0 };
    const bool endedInTime = poll(&ended, 1, static_cast<int>(patience.count())) == 1;
    const auto endedAt = Clock::now();
    stage.keyboard.Release(KEY_ESC);
    close(gone);
    if (!endedInTime)
        throw std::runtime_error("a program did not end on Escape; " + run->Output());
    figures.escapeMs.push_back(bench::Milliseconds(endedAt - pressed));
    run->Stop();
    run.reset();
    stage.WaitUntilBare();
}

// Idle, the ring compared with the model, the timed advances and the burst, on a fresh start.
void MeasureRunning(Stage& stage, const Program& program, const Options& options, Figures& figures, Likeness& likeness)
{
    Figures ignored;
    auto run = StartOnce(stage, program, ignored);
    figures.idle = bench::IdleCpuTime(run->Pid(), std::chrono::seconds(options.idleSeconds));
    figures.peakAfterRedKib = bench::PeakResidentKib(run->Pid());

    long advances = 0;
    for (std::size_t screen = 1; screen <= model::ring.size(); ++screen) {
        if (model::ScreenAfter(advances + 1).pattern)
            figures.peakAfterSolidsKib = bench::PeakResidentKib(run->Pid());
        ++advances;
        stage.keyboard.Press(KEY_SPACE);
        stage.keyboard.Release(KEY_SPACE);
        const auto shown = stage.WaitFor(ScreenAfter(advances, stage.device));
        if (!shown) {
            ++likeness.screensUnlike;
            if (likeness.firstDifference.empty())
                likeness.firstDifference = std::string(model::ScreenAfter(advances).name) + ": "
                    + ScreenAfter(advances, stage.device)(stage.Whole()).message();
        }
    }

    const bench::CpuTime before = bench::CpuTimeOf(run->Pid());
    const bench::CpuTime compositorBefore = bench::CpuTimeOf(stage.sway.Pid());
    for (int i = 0; i < options.advances; ++i) {
        ++advances;
        figures.advanceMs.push_back(stage.Advance(*run, program.name, advances));
        if (model::ScreenAfter(advances).pattern)
            figures.patternMs.push_back(figures.advanceMs.back());
    }
    const bench::CpuTime after = bench::CpuTimeOf(run->Pid());
    const bench::CpuTime compositorAfter = bench::CpuTimeOf(stage.sway.Pid());
    figures.cpuPerAdvanceMs = CpuMs(before, after) / options.advances;
    figures.compositorCpuPerAdvanceMs = CpuMs(compositorBefore, compositorAfter) / options.advances;
    figures.faultsPerAdvance = static_cast<double>(after.minorFaults - before.minorFaults) / options.advances;
    const std::uint64_t frameBytes
        = static_cast<std::uint64_t>(stage.device.width) * static_cast<std::uint64_t>(stage.device.height) * 4;
    figures.peakKib = bench::PeakResidentKib(run->Pid());
    figures.frameMappings = bench::MappingsHoldingAtLeast(run->Pid(), frameBytes);

    // The burst, from a red screen.
    const long toRed = (model::ringLength - advances % model::ringLength) % model::ringLength;
    for (long i = 0; i < toRed; ++i)
        (void)stage.Advance(*run, program.name, ++advances);
    const bench::CpuTime burstBefore = bench::CpuTimeOf(run->Pid());
    const bench::CpuTime compositorBurstBefore = bench::CpuTimeOf(stage.sway.Pid());
    const auto burstStart = Clock::now();
    bench::CpuTime burstLast = burstBefore;
    for (long i = 0; i < options.burst && run->Running(); ++i) {
        stage.keyboard.Press(KEY_SPACE);
        stage.keyboard.Release(KEY_SPACE);
        if (i % 1000 == 0)
            burstLast = CpuTimeIfRunning(run->Pid(), burstLast);
    }
    figures.burstSendMs = bench::Milliseconds(Clock::now() - burstStart);
    advances += options.burst;
    const ScreenCheck last = ScreenAfter(advances, stage.device);
    // Settled: the screen the count says, unchanged for a while; while keys are still being
    // taken it passes through that screen every sixth one.
    std::optional<Clock::time_point> settledAt;
    const Deadline giveUp { milliseconds { 120'000 } };
    while (run->Running() && !giveUp.Passed()) {
        burstLast = CpuTimeIfRunning(run->Pid(), burstLast);
        const auto shown = stage.WaitFor(last, milliseconds { 1'000 });
        if (!shown)
            continue;
        const Deadline watch { settledFor };
        bool kept = true;
        while (kept && !watch.Passed() && run->Running())
            kept = static_cast<bool>(last(stage.Whole()));
        if (kept && run->Running()) {
            settledAt = shown;
            break;
        }
    }
    figures.burstSurvived = run->Running();
    figures.burstScreenRight = settledAt.has_value();
    if (settledAt)
        figures.burstSettleMs = bench::Milliseconds(*settledAt - burstStart);
    figures.burstCpuMs = CpuMs(burstBefore, CpuTimeIfRunning(run->Pid(), burstLast));
    figures.burstCompositorCpuMs = CpuMs(compositorBurstBefore, bench::CpuTimeOf(stage.sway.Pid()));
    if (figures.burstSurvived) {
        const auto escaped = Clock::now();
        stage.keyboard.Press(KEY_ESC);
        stage.keyboard.Release(KEY_ESC);
        while (!run->HasEnded() && Clock::now() - escaped < patience)
            PollPause();
        figures.escapeAfterBurstMs = bench::Milliseconds(Clock::now() - escaped);
    }
    likeness.printed = run->Output();
    const ExitStatus ending = run->Stop();
    std::ostringstream text;
    text << ending;
    figures.burstEnding = text.str();
    run.reset();
    stage.WaitUntilBare();
}

struct Result {
    OutputSetup output;
    std::vector<double> copyMs;
    Figures ours;
    Figures floor;
    Likeness oursLikeness;
    Likeness floorLikeness;
    long watchFrames = 0;
    long watchLate = 0;
};

// Start-ups alternate between the two programs, then each is measured running, in turn.
void Measure(Stage& stage, const Program& ours, const Program& floor, const Options& options, Result& result)
{
    result.copyMs = stage.CopyTimes(20);
    for (int i = 0; i < options.startups; ++i) {
        // Each pair in the other order from the one before, so that neither always goes first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == (i % 2 == 0);
            Figures& figures = isOurs ? result.ours : result.floor;
            auto run = StartOnce(stage, isOurs ? ours : floor, figures);
            EscapeAndClear(stage, run, figures);
        }
    }
    MeasureRunning(stage, ours, options, result.ours, result.oursLikeness);
    MeasureRunning(stage, floor, options, result.floor, result.floorLikeness);
    result.watchFrames = stage.watch.Frames();
    result.watchLate = stage.watch.Late();
}

void PrintHeader() { std::printf("%-14s %-42s %14s %14s %9s\n", "output", "measure", "displaytest", "floor", "ratio"); }

// The ratio is displaytest's figure over the floor's: under 1 is better than the floor.
void PrintRow(const std::string& size, const char* measure, double ours, double floor, const char* unit, int decimals)
{
    char oursCell[32];
    char floorCell[32];
    std::snprintf(oursCell, sizeof oursCell, "%.*f %s", decimals, ours, unit);
    std::snprintf(floorCell, sizeof floorCell, "%.*f %s", decimals, floor, unit);
    char ratio[16] = "-";
    if (floor > 0)
        std::snprintf(ratio, sizeof ratio, "%.2fx", ours / floor);
    std::printf("%-14s %-42s %14s %14s %9s\n", size.c_str(), measure, oursCell, floorCell, ratio);
}

void PrintFigureRows(const std::string& size, const Figures& ours, const Figures& floor)
{
    const double tick = bench::MillisecondsPerTick();
    PrintRow(size, "start-up to every pixel red, median", Median(ours.startupMs), Median(floor.startupMs), "ms", 1);
    PrintRow(size, "start-up to every pixel red, worst", Worst(ours.startupMs), Worst(floor.startupMs), "ms", 1);
    PrintRow(size, "Escape to the process gone, median", Median(ours.escapeMs), Median(floor.escapeMs), "ms", 2);
    PrintRow(size, "Space to next screen, median", Median(ours.advanceMs), Median(floor.advanceMs), "ms", 2);
    PrintRow(size, "Space to next screen, worst", Worst(ours.advanceMs), Worst(floor.advanceMs), "ms", 2);
    if (!ours.patternMs.empty() && !floor.patternMs.empty()) {
        PrintRow(size, "  of which to the pattern, median", Median(ours.patternMs), Median(floor.patternMs), "ms", 2);
        PrintRow(size, "  of which to the pattern, worst", Worst(ours.patternMs), Worst(floor.patternMs), "ms", 2);
    }
    PrintRow(size, "CPU per advance (task schedstat)", ours.cpuPerAdvanceMs, floor.cpuPerAdvanceMs, "ms", 2);
    PrintRow(
        size, "  sway's CPU per advance", ours.compositorCpuPerAdvanceMs, floor.compositorCpuPerAdvanceMs, "ms", 2);
    PrintRow(size, "page faults per advance", ours.faultsPerAdvance, floor.faultsPerAdvance, "", 0);
    PrintRow(size, "idle CPU (task schedstat)", static_cast<double>(ours.idle.nanoseconds) / 1e6,
        static_cast<double>(floor.idle.nanoseconds) / 1e6, "ms", 3);
    PrintRow(size, "idle CPU (/proc/PID/stat utime+stime)", static_cast<double>(ours.idle.ticks) * tick,
        static_cast<double>(floor.idle.ticks) * tick, "ms", 0);
    PrintRow(size, "peak resident memory, red shown", static_cast<double>(ours.peakAfterRedKib) / 1024,
        static_cast<double>(floor.peakAfterRedKib) / 1024, "MiB", 1);
    PrintRow(size, "  every solid screen shown", static_cast<double>(ours.peakAfterSolidsKib) / 1024,
        static_cast<double>(floor.peakAfterSolidsKib) / 1024, "MiB", 1);
    PrintRow(size, "  the whole ring and the advances", static_cast<double>(ours.peakKib) / 1024,
        static_cast<double>(floor.peakKib) / 1024, "MiB", 1);
    PrintRow(size, "mappings holding a whole frame", ours.frameMappings, floor.frameMappings, "", 0);
    PrintRow(size, "burst: sending it", ours.burstSendMs, floor.burstSendMs, "ms", 0);
    PrintRow(size, "burst: to the settled last screen", ours.burstSettleMs, floor.burstSettleMs, "ms", 0);
    PrintRow(size, "burst: program's CPU", ours.burstCpuMs, floor.burstCpuMs, "ms", 0);
    PrintRow(size, "burst: sway's CPU", ours.burstCompositorCpuMs, floor.burstCompositorCpuMs, "ms", 0);
    PrintRow(size, "burst: Escape to the end after it", ours.escapeAfterBurstMs, floor.escapeAfterBurstMs, "ms", 1);
}

void PrintTable(const Options& options, const std::vector<Result>& results)
{
    std::printf("\nEnd to end on headless sway: displaytest beside the bench's bare wl_shm client (the floor)\n");
    std::printf("(start-up: %d runs from exec each, alternated, each ended by Escape; Space: %d advances;\n"
                " idle: %d s with no input; burst: %ld Space press/release pairs; ratio displaytest/floor;\n"
                " start-up and Space timed to the frame that showed the screen, by sway's clock; peak\n"
                " memory is VmHWM)\n\n",
        options.startups, options.advances, options.idleSeconds, options.burst);
    PrintHeader();
    for (const Result& result : results) {
        const std::string name = Describe(result.output.mode) + "@" + result.output.scale;
        std::printf("%-14s %-42s %11.2f ms (median of %zu, worst %.2f ms)\n", name.c_str(),
            "one copy of the whole output, alone", Median(result.copyMs), result.copyMs.size(), Worst(result.copyMs));
        std::printf("%-14s %-42s %ld of %ld\n", name.c_str(), "frames timed by a late copy (no new frame)",
            result.watchLate, result.watchFrames);
        PrintFigureRows(name, result.ours, result.floor);
        PrintRow(name, "screens unlike the model (of 6)", result.oursLikeness.screensUnlike,
            result.floorLikeness.screensUnlike, "", 0);
    }
    std::printf("\n");
    for (const Result& result : results) {
        const std::string where = Describe(result.output.mode) + "@" + result.output.scale;
        for (const auto& [who, figures, likeness] : { std::tuple { "displaytest", &result.ours, &result.oursLikeness },
                 std::tuple { "floor", &result.floor, &result.floorLikeness } }) {
            std::printf("%s at %s after the burst: %s, %s; then it ended with %s\n", who, where.c_str(),
                figures->burstSurvived ? "running" : "GONE",
                figures->burstScreenRight ? "the screen the count says" : "NOT the screen the count says",
                figures->burstEnding.c_str());
            if (!likeness->firstDifference.empty())
                std::printf("%s at %s, first screen unlike the model: %s\n", who, where.c_str(),
                    likeness->firstDifference.c_str());
            std::printf("%s at %s printed: %s\n", who, where.c_str(), likeness->printed.c_str());
        }
    }
    std::fflush(stdout);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("usage: displaytest_wayland_endtoend [--outputs WxH@SCALE,...] [--startups N] "
                                     "[--advances N] [--idle-seconds N] [--burst N]");
        const std::string value = argv[++i];
        if (flag == "--outputs") {
            options.outputs.clear();
            for (const std::string& item : bench::SplitList(value)) {
                const std::size_t at = item.find('@');
                options.outputs.push_back({ bench::ParseSize(item.substr(0, at)),
                    at == std::string::npos ? std::string("1") : item.substr(at + 1) });
            }
        } else if (flag == "--startups")
            options.startups = std::max(1, std::stoi(value));
        else if (flag == "--advances")
            options.advances = std::max(1, std::stoi(value));
        else if (flag == "--idle-seconds")
            options.idleSeconds = std::max(0, std::stoi(value));
        else if (flag == "--burst")
            options.burst = std::max(0L, std::stol(value));
        else
            throw std::runtime_error("unknown option " + flag);
    }
    return options;
}

}

int main(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        const Program displaytest { "displaytest", { DISPLAYTEST_BINARY } };
        const Program floor { "the floor", { WAYLAND_FLOOR_BINARY } };
        std::vector<Result> results;
        for (const OutputSetup& output : options.outputs) {
            std::fprintf(stderr, "measuring at %s scale %s ...\n", Describe(output.mode).c_str(), output.scale.c_str());
            Stage stage(output);
            Result result { output, {}, {}, {}, {}, {}, 0, 0 };
            Measure(stage, displaytest, floor, options, result);
            results.push_back(std::move(result));
        }
        PrintTable(options, results);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_wayland_endtoend: %s\n", error.what());
        return 1;
    }
}
