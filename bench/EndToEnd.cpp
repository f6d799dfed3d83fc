// The real displaytest binary end to end on a private Xvfb, beside the image viewer a user
// would otherwise reach for, feh -F --hide-pointer, showing the same screens as PNG files
// taken from displaytest itself: start-up to the first full red screen, Space to the next
// screen, CPU used while idle, and peak resident memory.
//
// "On the screen" means in the X server's framebuffer, read back with XGetImage. Xvfb has no
// compositor, no vertical sync and no scan-out: on a real display a frame reaches the glass
// later by the compositor's work and up to one refresh, the same for both programs.
//
// Usage: displaytest_endtoend [--sizes 1920x1080,3840x2160] [--startups 10] [--advances 600]
//                             [--idle-seconds 5]
#include "bench/PngFile.h"
#include "bench/ProcessStats.h"
#include "bench/ProgramRun.h"
#include "bench/ScreenProbe.h"
#include "harness/ExpectedScreens.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"
#include "support/ScreenRing.h"

#include <X11/keysym.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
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

// After start-up, before idle is measured: the program may still be settling its window.
constexpr milliseconds settleTime { 500 };

struct Options {
    std::vector<ScreenSize> sizes { { 1920, 1080 }, { 3840, 2160 } };
    int startups = 10;
    int advances = 600;
    int idleSeconds = 5;
};

struct Program {
    std::string name;
    std::vector<std::string> command;
};

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> advanceMs;
    std::vector<double> patternMs; // the advances among them that showed the pattern
    bench::CpuTime idle;
    long peakKib = 0;
    int frameMappings = 0;
};

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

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

Figures Measure(
    Stage& stage, const Program& program, const Fingerprints& screens, const Options& options, std::uint64_t frameBytes)
{
    Figures figures;
    std::unique_ptr<bench::ProgramRun> run;
    for (int startup = 0; startup < options.startups; ++startup) {
        if (run) {
            run->Stop();
            stage.WaitUntilBare();
        }
        const auto started = Clock::now();
        run = std::make_unique<bench::ProgramRun>(program.command, stage.server.DisplayName());
        const auto shown = stage.probe.WaitFor(GroundAt(0));
        if (!shown)
            throw std::runtime_error(program.name + " did not show red; " + run->Output());
        figures.startupMs.push_back(Milliseconds(*shown - started));
    }
    if (!stage.client.WaitForScreen(Solid(GroundAt(0))))
        throw std::runtime_error(program.name + " did not turn the whole screen red");

    std::this_thread::sleep_for(settleTime);
    const bench::CpuTime before = bench::CpuTimeOf(run->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const bench::CpuTime after = bench::CpuTimeOf(run->Pid());
    figures.idle = { after.nanoseconds - before.nanoseconds, after.ticks - before.ticks };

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
    run->Stop();
    stage.WaitUntilBare();
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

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

void PrintTable(const Options& options, const std::vector<std::pair<ScreenSize, std::array<Figures, 2>>>& results)
{
    std::printf("\nEnd to end under Xvfb: displaytest beside feh -F --hide-pointer showing the same screens\n");
    std::printf(
        "(start-up: %d runs from exec; Space: %d advances; idle: %d s with no input; ratio feh/displaytest)\n\n",
        options.startups, options.advances, options.idleSeconds);
    std::printf("%-10s %-38s %14s %14s %9s\n", "size", "measure", "displaytest", "feh", "ratio");
    const double tick = bench::MillisecondsPerTick();
    for (const auto& [size, figures] : results) {
        const auto& [ours, theirs] = figures;
        const std::string name = Describe(size);
        PrintRow(name, "start-up to full red, median", Median(ours.startupMs), Median(theirs.startupMs), "ms", 1);
        PrintRow(name, "start-up to full red, worst", Worst(ours.startupMs), Worst(theirs.startupMs), "ms", 1);
        PrintRow(name, "Space to next screen, median", Median(ours.advanceMs), Median(theirs.advanceMs), "ms", 2);
        PrintRow(name, "Space to next screen, worst", Worst(ours.advanceMs), Worst(theirs.advanceMs), "ms", 2);
        if (!ours.patternMs.empty() && !theirs.patternMs.empty()) {
            PrintRow(
                name, "  of which to the pattern, median", Median(ours.patternMs), Median(theirs.patternMs), "ms", 2);
            PrintRow(name, "  of which to the pattern, worst", Worst(ours.patternMs), Worst(theirs.patternMs), "ms", 2);
        }
        PrintRow(name, "idle CPU (task schedstat)", static_cast<double>(ours.idle.nanoseconds) / 1e6,
            static_cast<double>(theirs.idle.nanoseconds) / 1e6, "ms", 3);
        PrintRow(name, "idle CPU (/proc/PID/stat utime+stime)", static_cast<double>(ours.idle.ticks) * tick,
            static_cast<double>(theirs.idle.ticks) * tick, "ms", 0);
        PrintRow(name, "peak resident memory (VmHWM)", static_cast<double>(ours.peakKib) / 1024,
            static_cast<double>(theirs.peakKib) / 1024, "MiB", 1);
        PrintRow(name, "mappings holding a whole frame", ours.frameMappings, theirs.frameMappings, "", 0);
    }
    std::fflush(stdout);
}

std::vector<ScreenSize> ParseSizes(const std::string& text)
{
    std::vector<ScreenSize> sizes;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const std::size_t x = item.find('x');
        if (x == std::string::npos)
            throw std::runtime_error("a size is WIDTHxHEIGHT, not " + item);
        sizes.push_back({ std::stoi(item.substr(0, x)), std::stoi(item.substr(x + 1)) });
        at = comma + 1;
    }
    return sizes;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("usage: displaytest_endtoend [--sizes WxH,...] [--startups N] [--advances N] "
                                     "[--idle-seconds N]");
        const std::string value = argv[++i];
        if (flag == "--sizes")
            options.sizes = ParseSizes(value);
        else if (flag == "--startups")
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
        const Program displaytest { "displaytest", { DISPLAYTEST_BINARY } };
        Program feh { "feh", { bench::FindOnPath("feh"), "-F", "--hide-pointer" } };
        for (std::size_t position = 0; position < model::ring.size(); ++position)
            feh.command.push_back(folder.Path() + "/" + FileName(position));

        std::vector<std::pair<ScreenSize, std::array<Figures, 2>>> results;
        for (const ScreenSize size : options.sizes) {
            std::fprintf(stderr, "measuring at %s ...\n", Describe(size).c_str());
            Stage stage(size);
            const auto screens = TakeScreens(stage, displaytest, folder.Path());
            const std::uint64_t frameBytes
                = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 4;
            Figures ours = Measure(stage, displaytest, screens, options, frameBytes);
            Figures theirs = Measure(stage, feh, screens, options, frameBytes);
            results.push_back({ size, { std::move(ours), std::move(theirs) } });
        }
        PrintTable(options, results);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_endtoend: %s\n", error.what());
        return 1;
    }
}
