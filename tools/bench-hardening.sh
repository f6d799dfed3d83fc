#!/usr/bin/env bash
# Builds the benchmarks twice, with the hardening flags (build-bench, as tools/bench.sh does)
# and without them (build-bench-plain), and says what the flags cost in instructions and time.
# Arguments go to bench/hardening-cost.py (e.g. --rounds 5).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test bench screens
for harden in ON OFF; do
    build=build-bench
    [[ $harden == ON ]] || build=build-bench-plain
    cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DDISPLAYTEST_TESTS=ON -DDISPLAYTEST_BENCH=ON -DDISPLAYTEST_HARDEN=$harden >/dev/null
    cmake --build $build --target displaytest displaytest_bench displaytest_endtoend screen-ring
done

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
python3 bench/hardening-cost.py build-bench build-bench-plain "$@"
