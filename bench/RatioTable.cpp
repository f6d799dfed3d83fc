#include "bench/RatioTable.h"

#include <cstdio>

namespace bench {

namespace {

constexpr const char* floorName = "fill";

std::pair<std::string, std::string> SplitName(const std::string& name)
{
    const auto slash = name.find('/');
    if (slash == std::string::npos)
        return { name, "" };
    return { name.substr(0, slash), name.substr(slash + 1) };
}

double Milliseconds(const benchmark::BenchmarkReporter::Run& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
}

}

void RatioTable::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!single && !median)
            continue;
        const std::string& name = run.run_name.function_name;
        if (!measured_.contains(name))
            order_.push_back(name);
        Measured& entry = measured_[name];
        entry.milliseconds = Milliseconds(run);
        if (const auto allocations = run.counters.find("allocs/iter"); allocations != run.counters.end())
            entry.allocationsPerIteration = allocations->second.value;
    }
}

void RatioTable::Finalize()
{
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\nOne advance (Space in, frame presented) on the headless host beside the std::fill floor\n");
    std::fprintf(out, "(real time, median of the repetitions)\n\n");
    std::fprintf(
        out, "%-11s %-9s %12s %12s %8s %13s\n", "size", "screen", "advance", "fill floor", "ratio", "allocations");
    for (const std::string& name : order_) {
        const auto [size, what] = SplitName(name);
        if (what == floorName)
            continue;
        const auto floor = measured_.find(size + "/" + floorName);
        if (floor == measured_.end())
            continue;
        const Measured& advance = measured_[name];
        std::fprintf(out, "%-11s %-9s %9.3f ms %9.3f ms %7.2fx %13.0f\n", size.c_str(), what.c_str(),
            advance.milliseconds, floor->second.milliseconds, advance.milliseconds / floor->second.milliseconds,
            advance.allocationsPerIteration);
    }
    std::fflush(out);
}

}
