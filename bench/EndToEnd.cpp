// The real displaytest binary end to end on a private Xvfb, beside a floor client of the
// bench's own (bench/floor: the least an X client does to show the same screens) and the image
// viewer a user would otherwise reach for, feh -F --hide-pointer, showing the same screens as
// PNG files taken from displaytest itself: start-up to the first full red screen, Space to the
// next screen, Escape to the window gone and to the process gone, CPU used while idle, peak
// resident memory, and the CPU and memory a burst of Space presses costs.
//
// "On the screen" means in the X server's framebuffer, read back with XGetImage. Xvfb has no
// compositor, no vertical sync and no scan-out: on a real display a frame reaches the glass
// later by the compositor's work and up to one refresh, the same for every program.
//
// Usage: displaytest_endtoend [--sizes 1920x1080,3840x2160] [--startups 10] [--advances 600]
//                             [--idle-seconds 5] [--burst 100000]
#include "bench/PngFile.h"
#include "bench/ProcessStats.h"
#include "bench/ProgramRun.h"
#include "bench/ScreenProbe.h"
#include "bench/Statistics.h"
#include "harness/ExpectedScreens.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"
#include "support/ScreenRing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_test;

using Fingerprints = std::array<std::uint64_t, model::ring.size()>;

// What the probe waits for after an advance: the ground of the screen at that position.
Rgb GroundAt(std::size_t position) { return Hex(model::ring[position].ground); }

std::string FileName(std::size_t position) { return model::FileStem(position) + ".png"; }

struct Options {
    std::vector<ScreenSize> sizes { { 1920, 1080 }, { 3840, 2160 } };
    int startups = 10;
    int advances = 600;
    int idleSeconds = 5;
    int burst = 100'000; // Space presses sent at once; 0 leaves the burst out
};

struct Program {
    std::string name;
    std::vector<std::string> command;
    bool takesBursts = true; // feh loads a file per step: a burst would take it hours
};

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> advanceMs;
    std::vector<double> patternMs;    // the advances among them that showed the pattern
    std::vector<double> windowGoneMs; // Escape to the bare screen
    std::vector<double> exitMs;       // Escape to the process gone
    bench::CpuTime idle;
    long peakKib = 0;
    int frameMappings = 0;
    std::optional<double> burstCpuMs;
    std::optional<long> burstPeakKib;
    std::string burstFault; // what went wrong with the burst, if anything
};

using bench::Median;
using bench::Milliseconds;
using bench::Worst;

std::uint64_t Fingerprint(const ScreenImage& image)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            hash = (hash ^ image.At(x, y)) * 1099511628211ull;
    return hash;
}

// The environment an X server gives a program under test: the server, our own connection to
// it and the probe that polls it.
struct Stage {
    explicit Stage(ScreenSize size)
        : server(size)
        , client(server.DisplayName())
        , probe(client.Raw(), size)
    {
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

    void WaitUntilBare()
    {
        if (!probe.WaitFor(bareRootColour))
            throw std::runtime_error("a window stayed on the screen after its program ended");
        FocusFollowsPointer();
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

    // Escape, and the times until the screen is bare and until the process has ended.
    void Exit(bench::ProgramRun& program, const std::string& name, Figures& figures)
    {
        const auto pressed = Clock::now();
        client.PressKey(XK_Escape);
        std::optional<Clock::time_point> bare, ended;
        const Deadline deadline { patience };
        while ((!bare || !ended) && !deadline.Passed()) {
            if (!ended && program.HasEnded())
                ended = Clock::now();
            if (!bare && probe.Shows(bareRootColour))
                bare = Clock::now();
        }
        client.ReleaseKey(XK_Escape);
        if (!bare || !ended)
            throw std::runtime_error(name + " did not end on Escape; " + program.Output());
        figures.windowGoneMs.push_back(Milliseconds(*bare - pressed));
        figures.exitMs.push_back(Milliseconds(*ended - pressed));
        (void)program.Stop(); // reaps it
        FocusFollowsPointer();
    }

    XvfbServer server;
    XClient client;
    bench::ScreenProbe probe;
};

// Runs displaytest through its ring once, saves each screen as a PNG file in `folder` and
// returns their fingerprints.
Fingerprints TakeScreens(Stage& stage, const Program& displaytest, const std::string& folder)
{
    Fingerprints fingerprints {};
    bench::ProgramRun program(displaytest.command, stage.server.DisplayName());
    if (!stage.probe.WaitFor(GroundAt(0)))
        throw std::runtime_error("displaytest did not start; " + program.Output());
    for (std::size_t screen = 0; screen < model::ring.size(); ++screen) {
        if (screen > 0)
            (void)stage.Advance(program, displaytest.name, GroundAt(screen));
        const ScreenImage image = stage.client.CaptureScreen();
        bench::WritePng(image, folder + "/" + FileName(screen));
        fingerprints[screen] = Fingerprint(image);
    }
    program.Stop();
    stage.WaitUntilBare();
    return fingerprints;
}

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
// handled (the server may still be drawing what the program asked for while the program
// waits). False if the screen then shows another ground than `ground`: some input was lost.
bool WaitUntilIdle(Stage& stage, bench::ProgramRun& run, const std::string& name, Rgb ground)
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
    return stage.probe.Shows(ground);
}

Figures Measure(
    Stage& stage, const Program& program, const Fingerprints& screens, const Options& options, std::uint64_t frameBytes)
{
    Figures figures;
    std::unique_ptr<bench::ProgramRun> run;
    for (int startup = 0; startup < options.startups; ++startup) {
        if (run)
            stage.Exit(*run, program.name, figures);
        const auto started = Clock::now();
        run = std::make_unique<bench::ProgramRun>(program.command, stage.server.DisplayName());
        const auto shown = stage.probe.WaitFor(GroundAt(0));
        if (!shown)
            throw std::runtime_error(program.name + " did not show red; " + run->Output());
        figures.startupMs.push_back(Milliseconds(*shown - started));
    }
    if (!stage.client.WaitForScreen(Solid(GroundAt(0))))
        throw std::runtime_error(program.name + " did not turn the whole screen red");

    figures.idle = bench::IdleCpuTime(run->Pid(), std::chrono::seconds(options.idleSeconds));

    // Once round the ring with every pixel compared, back to red: both show the same pixels.
    for (std::size_t screen = 0; screen <= model::ring.size(); ++screen) {
        const std::size_t index = screen % model::ring.size();
        if (screen > 0)
            (void)stage.Advance(*run, program.name, GroundAt(index));
        if (index == screen && Fingerprint(stage.client.CaptureScreen()) != screens[index])
            throw std::runtime_error(
                program.name + " shows screen " + std::to_string(index + 1) + " with other pixels than displaytest");
    }
    for (int advance = 0; advance < options.advances; ++advance) {
        const std::size_t next = model::PositionAfter(advance + 1);
        figures.advanceMs.push_back(stage.Advance(*run, program.name, GroundAt(next)));
        if (model::ring[next].pattern)
            figures.patternMs.push_back(figures.advanceMs.back());
    }

    figures.peakKib = bench::PeakResidentKib(run->Pid());
    figures.frameMappings = bench::MappingsHoldingAtLeast(run->Pid(), frameBytes);
    if (options.burst > 0 && program.takesBursts) {
        const bench::CpuTime before = bench::CpuTimeOf(run->Pid());
        SendBurst(stage.client, options.burst);
        const Rgb last = GroundAt(model::PositionAfter(static_cast<long>(options.advances) + options.burst));
        if (!WaitUntilIdle(stage, *run, program.name, last))
            figures.burstFault = "ended on the wrong screen: input was lost";
        figures.burstCpuMs = static_cast<double>(bench::CpuTimeOf(run->Pid()).nanoseconds - before.nanoseconds) / 1e6;
        figures.burstPeakKib = bench::PeakResidentKib(run->Pid());
    }
    try {
        stage.Exit(*run, program.name, figures);
    } catch (const std::runtime_error&) {
        if (figures.burstFault.empty() && !(options.burst > 0 && program.takesBursts))
            throw;
        figures.burstFault += (figures.burstFault.empty() ? "" : "; ") + std::string("Escape did not end it");
        (void)run->Stop();
        stage.WaitUntilBare();
    }
    return figures;
}

constexpr std::size_t programCount = 3; // the floor, displaytest, feh

// One row: each program's figure (absent where it was not measured), then displaytest's and
// feh's as multiples of the floor's.
void PrintRow(const std::string& size, const char* measure,
    const std::array<std::optional<double>, programCount>& values, const char* unit, int decimals)
{
    std::printf("%-10s %-38s", size.c_str(), measure);
    for (const auto& value : values) {
        char cell[32] = "-";
        if (value)
            std::snprintf(cell, sizeof cell, "%.*f %s", decimals, *value, unit);
        std::printf(" %13s", cell);
    }
    for (std::size_t i = 1; i < programCount; ++i) {
        char ratio[16] = "-";
        if (values[0] && values[i] && *values[0] > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", *values[i] / *values[0]);
        std::printf(" %9s", ratio);
    }
    std::printf("\n");
}

using Results = std::vector<std::pair<ScreenSize, std::array<Figures, programCount>>>;

void PrintTable(const Options& options, const Results& results)
{
    std::printf("\nEnd to end under Xvfb: the floor client, displaytest, and feh -F --hide-pointer showing the same "
                "screens\n");
    std::printf("(start-up: %d runs from exec; Space: %d advances; Escape: %d exits; idle: %d s with no input;\n"
                " burst: %d Space presses sent at once, until handled; ratios to the floor)\n\n",
        options.startups, options.advances, options.startups, options.idleSeconds, options.burst);
    std::printf("%-10s %-38s %13s %13s %13s %9s %9s\n", "size", "measure", "floor", "displaytest", "feh", "dt/floor",
        "feh/floor");
    const double tick = bench::MillisecondsPerTick();
    for (const auto& [size, figures] : results) {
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
        PrintRow(name, "start-up to full red, median", median(&Figures::startupMs), "ms", 1);
        PrintRow(name, "start-up to full red, worst", worst(&Figures::startupMs), "ms", 1);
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
        PrintRow(name, "peak resident memory (VmHWM)",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.peakKib) / 1024); }), "MiB", 1);
        PrintRow(name, "mappings holding a whole frame",
            each([](const Figures& f) { return std::optional(static_cast<double>(f.frameMappings)); }), "", 0);
        PrintRow(name, "burst CPU (task schedstat)", each([](const Figures& f) { return f.burstCpuMs; }), "ms", 0);
        PrintRow(name, "peak resident memory after the burst", each([](const Figures& f) -> std::optional<double> {
            return f.burstPeakKib ? std::optional(static_cast<double>(*f.burstPeakKib) / 1024) : std::nullopt;
        }),
            "MiB", 1);
        for (std::size_t i = 0; i < programCount; ++i)
            if (!figures[i].burstFault.empty())
                std::printf("%-10s after the burst, %s: %s\n", name.c_str(),
                    i == 0       ? "the floor"
                        : i == 1 ? "displaytest"
                                 : "feh",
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
                                     "[--idle-seconds N] [--burst N]");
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
        else
            throw std::runtime_error("unknown option " + flag);
    }
    return options;
}

// A private folder for the PNG files, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "displaytest-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}

int main(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        const TemporaryFolder folder;
        const Program floor { "floor", { DISPLAYTEST_FLOOR_BINARY } };
        const Program displaytest { "displaytest", { DISPLAYTEST_BINARY } };
        Program feh { "feh", { bench::FindOnPath("feh"), "-F", "--hide-pointer" }, false };
        for (std::size_t position = 0; position < model::ring.size(); ++position)
            feh.command.push_back(folder.Path() + "/" + FileName(position));

        Results results;
        for (const ScreenSize size : options.sizes) {
            std::fprintf(stderr, "measuring at %s ...\n", Describe(size).c_str());
            Stage stage(size);
            const auto screens = TakeScreens(stage, displaytest, folder.Path());
            const std::uint64_t frameBytes
                = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 4;
            std::array<Figures, programCount> figures;
            for (std::size_t i = 0;
                 const Program* program : { &floor, &displaytest, static_cast<const Program*>(&feh) })
                figures[i++] = Measure(stage, *program, screens, options, frameBytes);
            results.push_back({ size, std::move(figures) });
        }
        PrintTable(options, results);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_endtoend: %s\n", error.what());
        return 1;
    }
}
