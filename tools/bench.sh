#!/usr/bin/env bash
# Builds the benchmarks (Release, -O2) and runs both: one advance on the headless host beside
# the std::fill floor, then the real binary end to end under Xvfb beside feh.
# Arguments go to the end-to-end measure (e.g. --sizes 1920x1080 --advances 100).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DDISPLAYTEST_TESTS=ON -DDISPLAYTEST_BENCH=ON >/dev/null
cmake --build build-bench --target displaytest displaytest_bench displaytest_floor displaytest_endtoend

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
build-bench/bench/displaytest_bench --benchmark_color=false
build-bench/bench/displaytest_endtoend "$@"
