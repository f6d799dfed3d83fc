#!/usr/bin/env bash
# The tests run in another Debian release's root (tools/debian-root.sh), as root: what differs
# from release to release. It builds with the release's GCC and with its clang, warnings as
# errors, and runs the unit and fuzz-corpus tests, the package and the release's checkers of it,
# and the real program on the release's own sway, GNOME Shell and KWin, and on its Xvfb with
# mutter: the ring exact on every device pixel and Escape ending it.
# Usage: tools/test-release.sh BUILD_DIR JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 2 ]] || { echo "usage: test-release.sh BUILD_DIR JOBS" >&2; exit 2; }
build=$1
jobs=$2
. /etc/os-release
echo "test-release.sh: $PRETTY_NAME, $(g++ --version | head -n 1), $(clang++ --version 2>/dev/null | head -n 1)"

tools/deps.sh build test package screens mutter fuzz

options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISPLAYTEST_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# clang builds it all, for its warnings; GCC's build is the one tested, as Debian builds with GCC.
CXX=clang++ cmake -S . -B "$build-clang" "${options[@]}"
cmake --build "$build-clang"
cmake -S . -B "$build" "${options[@]}"
cmake --build "$build"

# The ring and Escape on each of the release's compositors: sway at whole scales (at fractional
# ones sway 1.10 blends the bare desktop's edges, which its harness reads to know sway is up),
# GNOME Shell (its whole test, one shell for all its cases: whole and fractional scales, two
# monitors), KWin on its X11 back end at scales 1, 1.5 and 2, and mutter on Xvfb with one monitor
# and two. KWin 6's virtual back end composites with QPainter where there is no GPU and then
# takes no screenshots: its tests stay on Debian 12.
compositors='^(Layouts/RingTest\..*/(Scale1Even|Scale1Odd|Scale2)|Layouts/ExitTest\..*/Scale1Even|GnomeShell|Scales/KwinX11Test\..*|Desktop\.Mutter_.*)$'
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L 'unit|fuzz|package' -LE slow
# The host modules clang built load into clang's program, every symbol bound.
ctest --test-dir "$build-clang" --output-on-failure -R '^host_modules$'
# The compositors run the program as an unprivileged user, who in this root may start the build
# tree's program but not read its host modules there: they run it installed, as a user has it
# (in /var/tmp, which GNOME Shell's private /tmp leaves alone).
installed=/var/tmp/displaytest-release
rm -rf "$installed"
cmake --install "$build" --prefix "$installed" >/dev/null
DISPLAYTEST_PROGRAM=$installed/bin/displaytest ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$compositors"
