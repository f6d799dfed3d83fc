#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the headless host and
# real-window tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISPLAYTEST_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
