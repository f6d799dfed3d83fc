#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the headless host and
# real-window tests under Xvfb; then all of it again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test package screens desktops
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISPLAYTEST_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISPLAYTEST_TESTS=ON \
    -DDISPLAYTEST_SANITIZE=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
