// The real displaytest binary end to end on a private Xvfb, beside a floor client of the
// bench's own (bench/floor: about the least an X client does to show the same screens), the two
// run alternately in the same X server, one run of each in turn: start-up to every device pixel
// red, Space to the next screen, Escape to the window gone and to the process gone, CPU used
// while idle, peak resident memory, and a burst of Space presses by XTest with the CPU it costs
// the program and the X server.
//
// "On the screen" means in the X server's framebuffer, read back with XGetImage. A start-up is
// timed from exec to the X server's report (DAMAGE) of the drawing after which one readback of
// the whole screen shows every pixel red: when red was there for the user, neither the
// readback's own cost (printed beside the figures) nor a polling interval in it.
// A lap of the ring in each program's first run is compared with the expected screens on every
// pixel, and so is the screen a burst ends on. Space is timed with two probe pixels, which on
// every screen of the ring show its ground (each frame is one request, carried out whole before
// the server serves the bench). Xvfb has no compositor, no vertical sync and no scan-out: on a
// real display a frame reaches the glass later by the compositor's work and up to one refresh,
// the same for both programs.
//
// Usage: displaytest_endtoend [--sizes 1920x1080,3840x2160] [--startups 10] [--advances 600]
//                             [--idle-seconds 5] [--burst 100000] [--bursts 3] [--desktop Mutter]
// With --desktop, that desktop runs on the server (the names of tests/window/harness/Desktop.h):
// the floor, an override-redirect window, is the plain window a desktop's compositor does not
// redirect.
#include "bench/ProcessStats.h"
#include "bench/ProgramRun.h"
#include "bench/ScreenProbe.h"
#include "bench/Statistics.h"
#include "harness/Desktop.h"
#include "harness/ExpectedScreens.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"
#include "support/ScreenRing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace window_test;

// What the probe waits for after an advance: the ground of the screen at that position.
Rgb GroundAt(std::size_t position) { return Hex(model::ring[position].ground); }

struct Options {
    std::vector<ScreenSize> sizes { { 1920, 1080 }, { 3840, 2160 } };
    int startups = 10;                  // runs of each program, alternated
    int advances = 600;                 // Space presses timed for each program, spread over its runs
    int idleSeconds = 5;                // in each program's first run
    int burst = 100'000;                // Space presses sent at once; 0 leaves the burst out
    int bursts = 3;                     // runs of each program taking a burst, alternated
    std::optional<DesktopKind> desktop; // running on the server, e.g. Mutter; none by default
};

constexpr DesktopKind desktopKinds[] = { DesktopKind::Openbox, DesktopKind::PicomBesideOpenbox, DesktopKind::Mutter,
    DesktopKind::KWin, DesktopKind::Xfce, DesktopKind::XfceWithoutCompositor, DesktopKind::I3, DesktopKind::Awesome,
    DesktopKind::Fluxbox, DesktopKind::IceWM };

struct Program {
    std::string name;
    std::vector<std::string> command;
};

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> advanceMs;
    std::vector<double> patternMs;    // the advances among them that showed the pattern
    std::vector<double> windowGoneMs; // Escape to the probe pixels showing no longer the program's screen
    std::vector<double> exitMs;       // Escape to the process gone
    bench::CpuTime idle;
    long peakKib = 0;       // the most of any run before its burst
    long redPeakKib = 0;    // the most once red is shown, in the first run
    long solidsPeakKib = 0; // the most once every solid screen has been shown, before the pattern
    int frameMappings = 0;
    std::vector<double> burstCpuMs;       // the program's own
    std::vector<double> burstServerCpuMs; // the X server's meanwhile
    long burstPeakKib = 0;
    std::string burstFault; // what went wrong with a burst, if anything
};

using bench::Median;
using bench::Milliseconds;
using bench::Worst;

double CpuMs(const bench::CpuTime& before, const bench::CpuTime& after)
{
    return static_cast<double>(after.nanoseconds - before.nanoseconds) / 1e6;
}

// The environment an X server gives a program under test: the server, our own connection to
// it and the probe that polls it.
struct Stage {
    Stage(ScreenSize size, std::optional<DesktopKind> kind)
        : server(size)
        , client(server.DisplayName())
        , probe(client.Raw(), size)
        , size(size)
    {
        if (kind)
            desktop = std::make_unique<Desktop>(*kind, server.DisplayName());
        client.MovePointer(size.width / 2, size.height / 2);
        FocusFollowsPointer();
    }

    // No window manager runs here to give a new window the focus, and a program that took it
    // leaves it to nothing when it ends: keys go to the window under the pointer instead, which
    // both programs cover the whole screen with.
    void FocusFollowsPointer()
    {
        XSetInputFocus(client.Raw(), PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(client.Raw(), False);
    }

    // Until neither probe pixel shows `ground`, the program's last screen: what the screen shows
    // with no program on it (the root, or a desktop's background and bars) is none of the ring's
    // colours at both.
    [[nodiscard]] bool Gone(Rgb ground) { return probe.ShowsNone(ground); }

    void WaitUntilBare(Rgb ground)
    {
        if (!WaitUntil([&] { return Gone(ground); }))
            throw std::runtime_error("a window stayed on the screen after its program ended");
        FocusFollowsPointer();
    }

    // Starts the program; the time from exec to every device pixel red.
    double Start(std::unique_ptr<bench::ProgramRun>& run, const Program& program)
    {
        probe.WatchDrawing();
        const auto started = Clock::now();
        run = std::make_unique<bench::ProgramRun>(program.command, server.DisplayName());
        const auto whole = probe.WaitForDrawnWhole(GroundAt(0));
        if (!whole)
            throw std::runtime_error(program.name + " did not turn every pixel red; " + run->Output());
        return Milliseconds(*whole - started);
    }

    // Space, and the time until the probe shows `ground`.
    double Advance(bench::ProgramRun& program, const std::string& name, Rgb ground)
    {
        const auto pressed = Clock::now();
        client.PressKey(XK_space);
        const auto shown = probe.WaitFor(ground);
        client.ReleaseKey(XK_space);
        if (!shown)
            throw std::runtime_error(name + " did not show the next screen after Space; " + program.Output());
        return Milliseconds(*shown - pressed);
    }

    // Every pixel of the screen as the model has it after that many advances.
    void CheckScreen(const std::string& name, long advances)
    {
        const testing::AssertionResult same = ScreenAfter(advances, size)(client.CaptureScreen());
        if (!same)
            throw std::runtime_error(name + " shows other pixels than expected after " + std::to_string(advances)
                + " advances: " + same.message());
    }

    // Escape, and the times until the window is gone from the screen and until the process has ended.
    void Exit(bench::ProgramRun& program, const std::string& name, Rgb ground, Figures& figures)
    {
        const auto pressed = Clock::now();
        client.PressKey(XK_Escape);
        std::optional<Clock::time_point> gone, ended;
        const Deadline deadline { patience };
        while ((!gone || !ended) && !deadline.Passed()) {
            if (!ended && program.HasEnded())
                ended = Clock::now();
            if (!gone && Gone(ground))
                gone = Clock::now();
        }
        client.ReleaseKey(XK_Escape);
        if (!gone || !ended)
            throw std::runtime_error(name + " did not end on Escape (" + (ended ? "the window stayed" : "it runs")
                + "); " + program.Output());
        figures.windowGoneMs.push_back(Milliseconds(*gone - pressed));
        figures.exitMs.push_back(Milliseconds(*ended - pressed));
        (void)program.Stop(); // reaps it
        FocusFollowsPointer();
    }

    // One readback of the whole screen, checked on every pixel, on a still screen.
    double ReadbackMs()
    {
        const auto start = Clock::now();
        (void)probe.WholeScreenShows(GroundAt(0));
        return Milliseconds(Clock::now() - start);
    }

    XvfbServer server;
    XClient client;
    bench::ScreenProbe probe;
    ScreenSize size;
    std::unique_ptr<Desktop> desktop;
};

// count Space presses and releases, sent without waiting for anything.
void SendBurst(XClient& client, int count)
{
    const KeyCode space = XKeysymToKeycode(client.Raw(), XK_space);
    for (int i = 0; i < count; ++i) {
        XTestFakeKeyEvent(client.Raw(), space, True, CurrentTime);
        XTestFakeKeyEvent(client.Raw(), space, False, CurrentTime);
    }
    XFlush(client.Raw());
}

// Waits until neither the program nor the X server has used CPU for a while: the burst is
// handled (the server may still be drawing what the program asked for while the program waits).
void WaitUntilIdle(Stage& stage, bench::ProgramRun& run, const std::string& name)
{
    constexpr milliseconds step { 250 };
    const Deadline deadline { milliseconds { 600'000 } };
    auto busy
        = [&] { return bench::CpuTimeOf(run.Pid()).nanoseconds + bench::CpuTimeOf(stage.server.Pid()).nanoseconds; };
    std::uint64_t last = busy();
    for (int quiet = 0; quiet < 4;) {
        if (deadline.Passed())
            throw std::runtime_error(name + " was still busy with the burst after 10 minutes");
        std::this_thread::sleep_for(step);
        const std::uint64_t now = busy();
        quiet = now - last < 2'000'000 ? quiet + 1 : 0;
        last = now;
    }
}

// One run: start-up, then (in the first run) a lap of the ring checked on every pixel and the
// idle CPU, then its share of the timed advances, then Escape.
void MeasureRun(Stage& stage, const Program& program, const Options& options, bool first, std::uint64_t frameBytes,
    Figures& figures)
{
    std::unique_ptr<bench::ProgramRun> run;
    figures.startupMs.push_back(stage.Start(run, program));
    long advanced = 0;
    if (first) {
        figures.redPeakKib = bench::PeakResidentKib(run->Pid());
        figures.idle = bench::IdleCpuTime(run->Pid(), std::chrono::seconds(options.idleSeconds));
        for (std::size_t screen = 1; screen <= model::ring.size(); ++screen) {
            if (model::ring[screen % model::ring.size()].pattern && figures.solidsPeakKib == 0)
                figures.solidsPeakKib = bench::PeakResidentKib(run->Pid());
            (void)stage.Advance(*run, program.name, GroundAt(screen % model::ring.size()));
            stage.CheckScreen(program.name, static_cast<long>(screen));
        }
        advanced = static_cast<long>(model::ring.size());
        figures.frameMappings = bench::MappingsHoldingAtLeast(run->Pid(), frameBytes);
    }
    const int share = (options.advances + options.startups - 1) / options.startups;
    for (int advance = 0; advance < share; ++advance) {
        const std::size_t next = model::PositionAfter(++advanced);
        figures.advanceMs.push_back(stage.Advance(*run, program.name, GroundAt(next)));
        if (model::ring[next].pattern)
            figures.patternMs.push_back(figures.advanceMs.back());
    }
    figures.peakKib = std::max(figures.peakKib, bench::PeakResidentKib(run->Pid()));
    stage.Exit(*run, program.name, GroundAt(model::PositionAfter(advanced)), figures);
}

// One run taking a burst from red: the program's and the server's CPU until both are idle, then
// the screen the count of presses says, on every pixel, and Escape.
void MeasureBurst(Stage& stage, const Program& program, const Options& options, Figures& figures)
{
    std::unique_ptr<bench::ProgramRun> run;
    (void)stage.Start(run, program);
    const bench::CpuTime before = bench::CpuTimeOf(run->Pid());
    const bench::CpuTime serverBefore = bench::CpuTimeOf(stage.server.Pid());
    SendBurst(stage.client, options.burst);
    WaitUntilIdle(stage, *run, program.name);
    figures.burstCpuMs.push_back(CpuMs(before, bench::CpuTimeOf(run->Pid())));
    figures.burstServerCpuMs.push_back(CpuMs(serverBefore, bench::CpuTimeOf(stage.server.Pid())));
    figures.burstPeakKib = std::max(figures.burstPeakKib, bench::PeakResidentKib(run->Pid()));
    try {
        stage.CheckScreen(program.name, options.burst);
    } catch (const std::runtime_error& error) {
        figures.burstFault = std::string("input was lost: ") + error.what();
    }
    try {
        Figures unused;
        stage.Exit(*run, program.name, GroundAt(model::PositionAfter(options.burst)), unused);
    } catch (const std::runtime_error&) {
        figures.burstFault += (figures.burstFault.empty() ? "" : "; ") + std::string("Escape did not end it");
        (void)run->Stop();
        stage.WaitUntilBare(GroundAt(model::PositionAfter(options.burst)));
    }
}

constexpr std::size_t programCount = 2; // the floor, displaytest

// One row: each program's figure (absent where it was not measured), then displaytest's as a
// multiple of the floor's.
void PrintRow(const std::string& size, const char* measure,
    const std::array<std::optional<double>, programCount>& values, const char* unit, int decimals)
{
    std::printf("%-10s %-44s", size.c_str(), measure);
    for (const auto& value : values) {
        char cell[32] = "-";
        if (value)
            std::snprintf(cell, sizeof cell, "%.*f %s", decimals, *value, unit);
        std::printf(" %13s", cell);
    }
    char ratio[16] = "-";
    if (values[0] && values[1] && *values[0] > 0)
        std::snprintf(ratio, sizeof ratio, "%.2fx", *values[1] / *values[0]);
    std::printf(" %9s\n", ratio);
}

struct SizeResults {
    ScreenSize size;
    std::array<Figures, programCount> figures;
    std::vector<double> readbackMs;
};

void PrintTable(const Options& options, const std::vector<SizeResults>& results)
{
    std::printf("\nEnd to end on Xvfb%s: the floor client and displaytest, runs alternated\n",
        options.desktop ? (" under " + Describe(*options.desktop)).c_str() : "");
    std::printf(
        "(start-up: %d runs each, from exec to the drawing that made every pixel red, as the server reports it;\n"
        " Space: %d advances each; Escape: %d exits each; idle: %d s with no input;\n",
        options.startups, options.advances, options.startups, options.idleSeconds);
    if (options.burst > 0)
        std::printf(
            " burst: %d Space presses sent at once, until handled, %d runs each;\n", options.burst, options.bursts);
    std::printf(" medians; ratios to the floor)\n\n");
    std::printf("%-10s %-44s %13s %13s %9s\n", "size", "measure", "floor", "displaytest", "dt/floor");
    const double tick = bench::MillisecondsPerTick();
    for (const auto& [size, figures, readbackMs] : results) {
        const std::string name = Describe(size);
        auto each = [&figures](auto of) {
            std::array<std::optional<double>, programCount> values;
            for (std::size_t i = 0; i < programCount; ++i)
                values[i] = of(figures[i]);
            return values;
        };
        auto median = [&](std::vector<double> Figures::*series) {
            return each([series](const Figures& f) -> std::optional<double> {
                return (f.*series).empty() ? std::nullopt : std::optional(Median(f.*series));
            });
        };
        auto worst = [&](std::vector<double> Figures::*series) {
            return each([series](const Figures& f) -> std::optional<double> {
                return (f.*series).empty() ? std::nullopt : std::optional(Worst(f.*series));
            });
        };
        PrintRow(name, "start-up to every pixel red, median", median(&Figures::startupMs), "ms", 1);
        PrintRow(name, "start-up to every pixel red, worst", worst(&Figures::startupMs), "ms", 1);
        PrintRow(name, "Space to next screen, median", median(&Figures::advanceMs), "ms", 2);
        PrintRow(name, "Space to next screen, worst", worst(&Figures::advanceMs), "ms", 2);
        PrintRow(name, "  of which to the pattern, median", median(&Figures::patternMs), "ms", 2);
        PrintRow(name, "  of which to the pattern, worst", worst(&Figures::patternMs), "ms", 2);
        PrintRow(name, "Escape to window gone, median", median(&Figures::windowGoneMs), "ms", 2);
        PrintRow(name, "Escape to process gone, median", median(&Figures::exitMs), "ms", 2);
        PrintRow(name, "Escape to process gone, worst", worst(&Figures::exitMs), "ms", 2);
        PrintRow(name, "idle CPU (task schedstat)",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.idle.nanoseconds) / 1e6); }), "ms",
            3);
        PrintRow(name, "idle CPU (/proc/PID/stat utime+stime)",
            each([tick](const Figures& f) { return std::optional(static_cast<double>(f.idle.ticks) * tick); }), "ms",
            0);
        PrintRow(name, "peak resident memory (VmHWM), red shown",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.redPeakKib) / 1024); }), "MiB", 1);
        PrintRow(name, "  every solid screen shown",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.solidsPeakKib) / 1024); }), "MiB",
            1);
        PrintRow(name, "  and the pattern",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.peakKib) / 1024); }), "MiB", 1);
        PrintRow(name, "mappings holding a whole frame",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.frameMappings)); }), "", 0);
        if (options.burst > 0) {
            PrintRow(name, "burst CPU, the program's, median", median(&Figures::burstCpuMs), "ms", 0);
            PrintRow(name, "burst CPU, the X server's, median", median(&Figures::burstServerCpuMs), "ms", 0);
            PrintRow(name, "burst CPU, program and server, median", each([](const Figures& f) -> std::optional<double> {
                std::vector<double> sums;
                for (std::size_t i = 0; i < f.burstCpuMs.size(); ++i)
                    sums.push_back(f.burstCpuMs[i] + f.burstServerCpuMs[i]);
                return sums.empty() ? std::nullopt : std::optional(Median(sums));
            }),
                "ms", 0);
            PrintRow(name, "peak resident memory after the burst",
                each([](const Figures& f) { return std::optional(static_cast<double>(f.burstPeakKib) / 1024); }), "MiB",
                1);
        }
        std::printf("%-10s %-44s %13.2f ms (median of %zu; not in the start-up figures)\n", name.c_str(),
            "one readback of the whole screen, alone", Median(readbackMs), readbackMs.size());
        for (std::size_t i = 0; i < programCount; ++i)
            if (!figures[i].burstFault.empty())
                std::printf("%-10s after a burst, %s: %s\n", name.c_str(), i == 0 ? "the floor" : "displaytest",
                    figures[i].burstFault.c_str());
    }
    std::fflush(stdout);
}

std::vector<ScreenSize> ParseSizes(const std::string& text)
{
    std::vector<ScreenSize> sizes;
    for (const std::string& item : bench::SplitList(text))
        sizes.push_back(bench::ParseSize(item));
    return sizes;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("usage: displaytest_endtoend [--sizes WxH,...] [--startups N] [--advances N] "
                                     "[--idle-seconds N] [--burst N] [--bursts N] [--desktop NAME]");
        const std::string value = argv[++i];
        if (flag == "--sizes")
            options.sizes = ParseSizes(value);
        else if (flag == "--startups")
            options.startups = std::max(1, std::stoi(value));
        else if (flag == "--advances")
            options.advances = std::max(1, std::stoi(value));
        else if (flag == "--idle-seconds")
            options.idleSeconds = std::max(0, std::stoi(value));
        else if (flag == "--burst")
            options.burst = std::max(0, std::stoi(value));
        else if (flag == "--bursts")
            options.bursts = std::max(1, std::stoi(value));
        else if (flag == "--desktop") {
            for (const DesktopKind kind : desktopKinds)
                if (Describe(kind) == value)
                    options.desktop = kind;
            if (!options.desktop)
                throw std::runtime_error("no desktop called " + value);
        } else
            throw std::runtime_error("unknown option " + flag);
    }
    return options;
}

}

int main(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        const std::array<Program, programCount> programs { Program { "floor", { DISPLAYTEST_FLOOR_BINARY } },
            Program { "displaytest", { DISPLAYTEST_BINARY } } };

        std::vector<SizeResults> results;
        for (const ScreenSize size : options.sizes) {
            std::fprintf(stderr, "measuring at %s ...\n", Describe(size).c_str());
            Stage stage(size, options.desktop);
            SizeResults result { size, {}, {} };
            for (int i = 0; i < 20; ++i)
                result.readbackMs.push_back(stage.ReadbackMs());
            const std::uint64_t frameBytes
                = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 4;
            // Alternated, and each pair in the other order the next time, so that neither program
            // always comes first after the other.
            for (int round = 0; round < options.startups; ++round)
                for (std::size_t k = 0; k < programCount; ++k) {
                    const std::size_t i = round % 2 == 0 ? k : programCount - 1 - k;
                    const bool first = result.figures[i].startupMs.empty();
                    MeasureRun(stage, programs[i], options, first, frameBytes, result.figures[i]);
                }
            if (options.burst > 0)
                for (int round = 0; round < options.bursts; ++round)
                    for (std::size_t k = 0; k < programCount; ++k) {
                        const std::size_t i = round % 2 == 0 ? k : programCount - 1 - k;
                        MeasureBurst(stage, programs[i], options, result.figures[i]);
                    }
            results.push_back(std::move(result));
        }
        PrintTable(options, results);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_endtoend: %s\n", error.what());
        return 1;
    }
}
