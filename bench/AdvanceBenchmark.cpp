// The cost of one advance of Form1 on the headless host, for each screen of the ring and
// three frame sizes, beside the floor for that size: std::fill of a frame of 32-bit pixels.
#include "bench/AllocationCount.h"
#include "bench/RatioTable.h"
#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/headless/HeadlessHost.h"
#include "support/ScreenRing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FrameSize {
    int width;
    int height;

    [[nodiscard]] std::size_t Pixels() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    [[nodiscard]] std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

constexpr std::array<FrameSize, 3> frameSizes { { { 1920, 1080 }, { 3840, 2160 }, { 7680, 4320 } } };
constexpr int repetitions = 5;

void CountAllocations(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(bench::AllocationsSoFar() - before), benchmark::Counter::kAvgIterations);
}

void FillFloor(benchmark::State& state, FrameSize size)
{
    std::vector<std::uint32_t> frame(size.Pixels(), 0);
    std::uint32_t pixel = 0x00FF0000;
    const std::uint64_t allocations = bench::AllocationsSoFar();
    for (auto _ : state) {
        std::fill(frame.begin(), frame.end(), pixel);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
        pixel ^= 0x00FFFF00;
    }
    CountAllocations(state, allocations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size.Pixels() * sizeof pixel));
}

// Each iteration goes to `screen` from the screen before it in the ring, as Space does.
void Advance(benchmark::State& state, FrameSize size, std::int16_t screen)
{
    runtime::HeadlessHost host(size.width, size.height);
    form1::Form1 form;
    runtime::Application application(form, host);
    if (application.Start()) {
        state.SkipWithError("the headless host did not start");
        return;
    }
    const auto previous = static_cast<std::int16_t>(screen == 1 ? model::ring.size() : screen - 1);
    const runtime::Event space = runtime::Event::KeyDown(32);
    const int presentsBefore = host.PresentCount();
    const std::uint64_t allocations = bench::AllocationsSoFar();
    for (auto _ : state) {
        form.ScreenIndex = previous;
        application.Handle(space);
        benchmark::DoNotOptimize(host.Frame().pixels);
        benchmark::ClobberMemory();
    }
    CountAllocations(state, allocations);
    if (form.ScreenIndex != screen || host.PresentCount() - presentsBefore != static_cast<int>(state.iterations()))
        state.SkipWithError("an advance did not show the screen, or did not present it once");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size.Pixels() * sizeof(std::uint32_t)));
}

void RegisterAll()
{
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(repetitions)->DisplayAggregatesOnly();
    };
    for (const FrameSize size : frameSizes) {
        configure(benchmark::RegisterBenchmark((size.Name() + "/fill").c_str(), FillFloor, size));
        for (std::size_t position = 0; position < model::ring.size(); ++position)
            configure(
                benchmark::RegisterBenchmark((size.Name() + "/" + std::string(model::ring[position].name)).c_str(),
                    Advance, size, static_cast<std::int16_t>(position + 1)));
    }
}

}

int main(int argc, char** argv)
{
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioTable reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
