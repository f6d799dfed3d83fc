// displaytest on the text console of the emulated machine the console tests boot, beside the
// bench's bare libdrm client as the floor: start-up from exec to red on the screen, and each
// Space to the next solid screen. The times are taken inside the machine by console_timer, so
// QEMU's own input and screen reading add nothing to them.
//
// Usage: displaytest_consolebench [--runs 10]

#include "bench/Statistics.h"
#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace console_test;
using bench::Median;
using bench::Worst;

struct Figures {
    std::vector<double> startupMs;
    std::vector<double> keyMs;
};

// Both programs, run by turns in the same machine.
std::array<Figures, 2> Measure(ConsoleMachine& machine, int runs)
{
    ConsoleRun timer(
        machine, "console_timer /run/timings " + std::to_string(runs) + " displaytest console_floor", "console bench");
    const std::optional<int> status = timer.WaitForExit(milliseconds { 600'000 });
    if (status != 0)
        throw std::runtime_error("the timing failed: " + timer.Stderr());
    std::array<Figures, 2> figures;
    std::istringstream lines(machine.Run("cat /run/timings").output);
    std::string program, measure;
    double value = 0;
    while (lines >> program >> measure >> value) {
        Figures& of = figures[program == "displaytest" ? 0 : 1];
        (measure == "start-up" ? of.startupMs : of.keyMs).push_back(value);
    }
    for (const Figures& of : figures)
        if (of.startupMs.empty() || of.keyMs.empty())
            throw std::runtime_error("console_timer recorded nothing for a program");
    return figures;
}

void PrintRow(const std::string& size, const char* measure, double ours, double floor)
{
    std::printf("%-10s %-30s %10.1f ms %10.1f ms %8.2fx\n", size.c_str(), measure, ours, floor, ours / floor);
}

}

int main(int argc, char** argv)
{
    try {
        int runs = 10;
        if (argc == 3 && std::string(argv[1]) == "--runs")
            runs = std::max(1, std::stoi(argv[2]));
        else if (argc != 1)
            throw std::runtime_error("usage: displaytest_consolebench [--runs N]");

        std::printf("On the console of a QEMU machine under software emulation (bochs-display, one CPU):\n"
                    "displaytest beside the bare libdrm floor client, by turns (start-up: %d runs from exec;\n"
                    "Space: 4 a run, to green, blue, black and white; ratio displaytest/floor)\n\n",
            runs);
        std::printf("%-10s %-30s %13s %13s %9s\n", "size", "measure", "displaytest", "floor", "ratio");
        for (const ScreenSize size : { ScreenSize { 1920, 1080 }, ScreenSize { 3840, 2160 } }) {
            ConsoleMachine machine({ Display::Bochs, size });
            const auto [ours, floor] = Measure(machine, runs);
            const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
            PrintRow(name, "start-up to red, median", Median(ours.startupMs), Median(floor.startupMs));
            PrintRow(name, "start-up to red, worst", Worst(ours.startupMs), Worst(floor.startupMs));
            PrintRow(name, "Space to next screen, median", Median(ours.keyMs), Median(floor.keyMs));
            PrintRow(name, "Space to next screen, worst", Worst(ours.keyMs), Worst(floor.keyMs));
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "displaytest_consolebench: %s\n", error.what());
        return 1;
    }
}
