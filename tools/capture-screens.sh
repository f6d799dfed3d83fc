#!/usr/bin/env bash
# Builds displaytest and captures its screens into docs/screens/ for the README.
# With --check it captures them and fails if the committed pictures are out of date.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build screens
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target displaytest screen-ring
exec python3 tools/capture-screens.py build/displaytest build/tests/support/screen-ring docs/screens "$@"
