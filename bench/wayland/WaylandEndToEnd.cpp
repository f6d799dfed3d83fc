// The real displaytest binary end to end on a private headless sway, beside the bench's own bare
// SDL2 program (displaytest_sdl_ring) showing the same screens through SDL's Wayland driver: start-up to
// every device pixel red, Space to the next screen, CPU used while idle, and peak resident
// memory, at each output size and scale.
//
// "On the screen" means in the output as sway composed it, read back through wlr-screencopy.
// Polling uses two one-unit regions one unit in from opposite corners; the whole output is
// compared with the model after start-up and once round the ring. A time is taken when a copy
// that shows the screen comes back, so it includes sway's composition of that frame and the
// copy; the headless output has no scan-out: on a real display add up to one refresh, for
// both programs alike. Keys come from one virtual keyboard that stays plugged in.
//
// Usage: displaytest_wayland_endtoend [--outputs 1920x1080@1,2560x1600@2] [--startups 10]
//                                     [--advances 300] [--idle-seconds 5]
#include "bench/ProcessStats.h"
#include "bench/ProgramRun.h"
#include "bench/Statistics.h"
#include "bench/wayland/KeyboardDevice.h"
#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"
#include "harness/TestUser.h"
#include "support/ScreenRing.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_test;
using bench::Median;
using bench::Worst;
using wayland_test::OutputCapture;
using wayland_test::OutputSetup;

constexpr int refreshHz = 1000;

struct Options {
    std::vector<OutputSetup> outputs { { { 1920, 1080 }, "1" }, { { 2560, 1600 }, "2" } };
    int startups = 10;
    int advances = 300;
    int idleSeconds = 5;
};

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> advanceMs;
    std::vector<double> patternMs; // the advances among them that showed the pattern
    bench::CpuTime idle;
    long peakKib = 0;
    int frameMappings = 0;
    double cpuPerAdvanceMs = 0;
    double faultsPerAdvance = 0;
};

struct Program {
    std::string name;
    std::vector<std::string> command;
    std::vector<std::string> extraEnvironment;
};

// What it showed that the model of the screens does not, and what it said.
struct Likeness {
    int screensUnlike = 0;
    std::string firstDifference;
    std::string printed;
};

Rgb GroundAt(std::size_t position) { return Hex(model::ring[position].ground); }

// A private sway with one output, the bench's keyboard plugged in, and the probe on the output.
struct Stage {
    explicit Stage(const OutputSetup& output)
        : sway({ output })
        , capture(sway.SocketPath())
        , keyboard(sway.SocketPath())
        , device(output.mode)
        , logical(output.LogicalSize())
    {
        if (auto ready = wayland_test::WaitForOutputs(sway, capture); !ready)
            throw std::runtime_error(ready.message());
        // The compositor draws a frame, and copies the output, on its output's refresh: at the
        // headless default of 60 Hz that alone would be most of every figure.
        const std::string mode = Describe(output.mode) + "@" + std::to_string(refreshHz) + "Hz";
        if (auto fast = sway.Command("output " + wayland_test::OutputName(0) + " mode " + mode); !fast)
            throw std::runtime_error(fast.message());
    }

    [[nodiscard]] bool Shows(Rgb colour)
    {
        const OutputCapture::Region corners[] = { { 1, 1 }, { logical.width - 2, logical.height - 2 } };
        for (const OutputCapture::Region& corner : corners) {
            const ScreenImage seen = capture.CaptureRegion(wayland_test::OutputName(0), corner);
            for (int y = 0; y < seen.Height(); ++y)
                for (int x = 0; x < seen.Width(); ++x)
                    if (seen.At(x, y) != colour)
                        return false;
        }
        return true;
    }

    [[nodiscard]] std::optional<Clock::time_point> WaitFor(Rgb colour)
    {
        const Deadline deadline { patience };
        while (!deadline.Passed()) {
            if (Shows(colour))
                return Clock::now();
        }
        return std::nullopt;
    }

    void WaitUntilBare()
    {
        if (!WaitFor(wayland_test::desktopColour))
            throw std::runtime_error("a window stayed on the output after its program ended");
    }

    [[nodiscard]] ScreenImage Whole() { return capture.Capture(wayland_test::OutputName(0)); }

    double Advance(bench::ProgramRun& program, const std::string& name, Rgb ground)
    {
        const auto pressed = Clock::now();
        keyboard.Press(KEY_SPACE);
        const auto shown = WaitFor(ground);
        keyboard.Release(KEY_SPACE);
        if (!shown)
            throw std::runtime_error(name + " did not show the next screen after Space; " + program.Output());
        return bench::Milliseconds(*shown - pressed);
    }

    std::unique_ptr<bench::ProgramRun> Start(const Program& program)
    {
        std::vector<std::string> environment = wayland_test::SessionEnvironment(sway, {});
        environment.insert(environment.end(), program.extraEnvironment.begin(), program.extraEnvironment.end());
        return std::make_unique<bench::ProgramRun>(wayland_test::AsTestUser(program.command), environment);
    }

    wayland_test::SwayCompositor sway;
    OutputCapture capture;
    bench::KeyboardDevice keyboard;
    ScreenSize device;
    ScreenSize logical;
};

Figures Measure(Stage& stage, const Program& program, const Options& options, Likeness& likeness)
{
    Figures figures;
    std::unique_ptr<bench::ProgramRun> run;
    for (int startup = 0; startup < options.startups; ++startup) {
        if (run) {
            run->Stop();
            stage.WaitUntilBare();
        }
        const auto started = Clock::now();
        run = stage.Start(program);
        const auto shown = stage.WaitFor(GroundAt(0));
        if (!shown)
            throw std::runtime_error(program.name + " did not show red; " + run->Output());
        figures.startupMs.push_back(bench::Milliseconds(*shown - started));
    }

    figures.idle = bench::IdleCpuTime(run->Pid(), std::chrono::seconds(options.idleSeconds));

    // Once round the ring with every device pixel compared with the model, back to red.
    for (std::size_t screen = 0; screen <= model::ring.size(); ++screen) {
        const std::size_t index = screen % model::ring.size();
        if (screen > 0)
            (void)stage.Advance(*run, program.name, GroundAt(index));
        std::this_thread::sleep_for(milliseconds { 50 }); // a frame drawn from the top down is all there
        if (screen == index) {
            const testing::AssertionResult same = ScreenAfter(static_cast<long>(index), stage.device)(stage.Whole());
            if (!same) {
                ++likeness.screensUnlike;
                if (likeness.firstDifference.empty())
                    likeness.firstDifference = std::string(model::ring[index].name) + ": " + same.message();
            }
        }
    }
    const bench::CpuTime beforeAdvances = bench::CpuTimeOf(run->Pid());
    for (int advance = 0; advance < options.advances; ++advance) {
        const std::size_t next = model::PositionAfter(advance + 1);
        figures.advanceMs.push_back(stage.Advance(*run, program.name, GroundAt(next)));
        if (model::ring[next].pattern)
            figures.patternMs.push_back(figures.advanceMs.back());
    }
    const bench::CpuTime afterAdvances = bench::CpuTimeOf(run->Pid());
    figures.cpuPerAdvanceMs
        = static_cast<double>(afterAdvances.nanoseconds - beforeAdvances.nanoseconds) / 1e6 / options.advances;
    figures.faultsPerAdvance
        = static_cast<double>(afterAdvances.minorFaults - beforeAdvances.minorFaults) / options.advances;

    const std::uint64_t frameBytes
        = static_cast<std::uint64_t>(stage.device.width) * static_cast<std::uint64_t>(stage.device.height) * 4;
    likeness.printed = run->Output();
    figures.peakKib = bench::PeakResidentKib(run->Pid());
    figures.frameMappings = bench::MappingsHoldingAtLeast(run->Pid(), frameBytes);
    run->Stop();
    stage.WaitUntilBare();
    return figures;
}

struct Result {
    OutputSetup output;
    Figures ours;
    Figures theirs;
    Likeness oursLikeness;
    Likeness theirsLikeness;
};

void PrintHeader(const std::string& theirs)
{
    std::printf("%-10s %-38s %14s %14s %9s\n", "size", "measure", "displaytest", theirs.c_str(), "ratio");
}

void PrintRow(const std::string& size, const char* measure, double ours, double theirs, const char* unit, int decimals)
{
    char oursCell[32];
    char theirsCell[32];
    std::snprintf(oursCell, sizeof oursCell, "%.*f %s", decimals, ours, unit);
    std::snprintf(theirsCell, sizeof theirsCell, "%.*f %s", decimals, theirs, unit);
    char ratio[16] = "-";
    if (ours > 0)
        std::snprintf(ratio, sizeof ratio, "%.2fx", theirs / ours);
    std::printf("%-10s %-38s %14s %14s %9s\n", size.c_str(), measure, oursCell, theirsCell, ratio);
}

void PrintFigureRows(const std::string& size, const Figures& ours, const Figures& theirs)
{
    const double tick = bench::MillisecondsPerTick();
    PrintRow(size, "start-up to full red, median", Median(ours.startupMs), Median(theirs.startupMs), "ms", 1);
    PrintRow(size, "start-up to full red, worst", Worst(ours.startupMs), Worst(theirs.startupMs), "ms", 1);
    PrintRow(size, "Space to next screen, median", Median(ours.advanceMs), Median(theirs.advanceMs), "ms", 2);
    PrintRow(size, "Space to next screen, worst", Worst(ours.advanceMs), Worst(theirs.advanceMs), "ms", 2);
    if (!ours.patternMs.empty() && !theirs.patternMs.empty()) {
        PrintRow(size, "  of which to the pattern, median", Median(ours.patternMs), Median(theirs.patternMs), "ms", 2);
        PrintRow(size, "  of which to the pattern, worst", Worst(ours.patternMs), Worst(theirs.patternMs), "ms", 2);
    }
    PrintRow(size, "idle CPU (task schedstat)", static_cast<double>(ours.idle.nanoseconds) / 1e6,
        static_cast<double>(theirs.idle.nanoseconds) / 1e6, "ms", 3);
    PrintRow(size, "idle CPU (/proc/PID/stat utime+stime)", static_cast<double>(ours.idle.ticks) * tick,
        static_cast<double>(theirs.idle.ticks) * tick, "ms", 0);
    PrintRow(size, "CPU per advance (task schedstat)", ours.cpuPerAdvanceMs, theirs.cpuPerAdvanceMs, "ms", 2);
    PrintRow(size, "page faults per advance", ours.faultsPerAdvance, theirs.faultsPerAdvance, "", 0);
    PrintRow(size, "peak resident memory (VmHWM)", static_cast<double>(ours.peakKib) / 1024,
        static_cast<double>(theirs.peakKib) / 1024, "MiB", 1);
    PrintRow(size, "mappings holding a whole frame", ours.frameMappings, theirs.frameMappings, "", 0);
}

void PrintTable(const Options& options, const std::vector<Result>& results)
{
    std::printf("\nEnd to end on headless sway: displaytest beside a bare SDL2 program on SDL's Wayland driver\n");
    std::printf(
        "(start-up: %d runs from exec; Space: %d advances; idle: %d s with no input; ratio SDL2/displaytest)\n\n",
        options.startups, options.advances, options.idleSeconds);
    PrintHeader("SDL2");
    for (const Result& result : results) {
        const std::string name = Describe(result.output.mode) + "@" + result.output.scale;
        PrintFigureRows(name, result.ours, result.theirs);
        PrintRow(name, "screens unlike the model (of 6)", result.oursLikeness.screensUnlike,
            result.theirsLikeness.screensUnlike, "", 0);
    }
    for (const Result& result : results) {
        for (const auto& [who, likeness] :
            { std::pair { "displaytest", &result.oursLikeness }, std::pair { "SDL2", &result.theirsLikeness } }) {
            const std::string where = Describe(result.output.mode) + "@" + result.output.scale;
            if (!likeness->firstDifference.empty())
                std::printf("%s at %s, first screen unlike the model: %s\n", who, where.c_str(),
                    likeness->firstDifference.c_str());
            std::printf("%s at %s: %s\n", who, where.c_str(), likeness->printed.c_str());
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
                                     "[--advances N] [--idle-seconds N]");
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
        const Program displaytest { "displaytest", { DISPLAYTEST_BINARY }, {} };
        const Program sdl { "SDL2", { SDL_RING_BINARY }, { "SDL_VIDEODRIVER=wayland" } };
        std::vector<Result> results;
        for (const OutputSetup& output : options.outputs) {
            std::fprintf(stderr, "measuring at %s scale %s ...\n", Describe(output.mode).c_str(), output.scale.c_str());
            Stage stage(output);
            Result result { output, {}, {}, {}, {} };
            result.ours = Measure(stage, displaytest, options, result.oursLikeness);
            result.theirs = Measure(stage, sdl, options, result.theirsLikeness);
            results.push_back(std::move(result));
        }
        PrintTable(options, results);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_wayland_endtoend: %s\n", error.what());
        return 1;
    }
}
