#!/usr/bin/env bash
# Builds the benchmarks (Release, -O2) and runs them: one advance on the headless host beside
# the std::fill floor, the real binary end to end under Xvfb beside a bare X client of the bench's own
# (alternated, every pixel checked, the X server's CPU beside the program's), then end to end on a
# headless sway beside a bare wl_shm client of the bench's own, then on the text console of
# a QEMU machine beside a bare libdrm client.
# Arguments go to the Xvfb measure (e.g. --sizes 1920x1080 --advances 100); the Wayland one
# takes its own from DISPLAYTEST_WAYLAND_BENCH (e.g. "--outputs 2560x1600@2 --advances 100").
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DDISPLAYTEST_TESTS=ON -DDISPLAYTEST_BENCH=ON >/dev/null
cmake --build build-bench --target displaytest displaytest_bench displaytest_floor displaytest_endtoend \
    displaytest_wayland_endtoend displaytest_consolebench
tests/console/vm/make-image.sh build-bench/console-vm build-bench/displaytest \
    build-bench/bench/console/console_floor build-bench/bench/console/console_timer /usr/sbin/seatd >/dev/null

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
build-bench/bench/displaytest_bench --benchmark_color=false
build-bench/bench/displaytest_endtoend "$@"
# shellcheck disable=SC2086 # the options are words
build-bench/bench/displaytest_wayland_endtoend ${DISPLAYTEST_WAYLAND_BENCH:-}
build-bench/bench/displaytest_consolebench
