#pragma once
// Prints, after the usual console report, each advance beside the fill floor of its frame
// size and the ratio of the two.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Benchmarks are named "<size>/<what>"; the floor of a size is "<size>/fill".
class RatioTable final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measured {
        double milliseconds = 0;
        double allocationsPerIteration = 0;
    };
    // In the order the benchmarks ran; the median of the repetitions where there are several.
    std::vector<std::string> order_;
    std::map<std::string, Measured> measured_;
};

}
