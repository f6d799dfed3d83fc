#pragma once
// What both end-to-end measures need of their numbers and their options: times in
// milliseconds, medians and worsts, and lists of sizes.

#include "harness/Deadline.h"
#include "harness/ScreenImage.h"

#include <string>
#include <vector>

namespace bench {

[[nodiscard]] double Milliseconds(window_test::Clock::duration duration);
[[nodiscard]] double Median(std::vector<double> values);
[[nodiscard]] double Worst(const std::vector<double>& values);

// "1920x1080"; throws std::runtime_error if it is not WIDTHxHEIGHT.
[[nodiscard]] window_test::ScreenSize ParseSize(const std::string& text);
// "a,b,c" as its items.
[[nodiscard]] std::vector<std::string> SplitList(const std::string& text);

}
