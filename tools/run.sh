#!/usr/bin/env bash
# Builds displaytest (Release) and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target displaytest
exec build/displaytest
