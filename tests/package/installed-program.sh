#!/usr/bin/env bash
# The real-window tests run against an installed program, as a distribution tests the program
# its package installs: installed under a DESTDIR, named by DISPLAYTEST_PROGRAM. That the
# variable is what picks the program is shown by a stand-in that shows nothing, which must fail
# the same tests.
# Usage: installed-program.sh BUILD_DIR CMAKE WINDOW_TESTS
set -euo pipefail

build=$1 cmake=$2 window_tests=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The start, the whole ring and the exit, at every size those tests take.
filter='*StartupTest.*:*ScreenRingTest.*:ScreenRing.*:*NoDisplayTest.*'

DESTDIR=$work/root "$cmake" --install "$build" --prefix /usr >/dev/null
installed=$work/root/usr/bin/displaytest
[[ -x "$installed" ]] || { echo "FAIL: nothing installed at $installed" >&2; exit 1; }

if ! DISPLAYTEST_PROGRAM=$installed "$window_tests" --gtest_filter="$filter" --gtest_brief=1 >"$work/installed.log" 2>&1; then
    cat "$work/installed.log" >&2
    echo "FAIL: the window tests failed against the installed program" >&2
    exit 1
fi
grep -E '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$work/installed.log" \
    || { cat "$work/installed.log" >&2; echo "FAIL: no window test ran" >&2; exit 1; }

if DISPLAYTEST_PROGRAM=/bin/true "$window_tests" --gtest_filter='*StartupTest.CoversTheWholeScreenInRed*' \
    >"$work/stand-in.log" 2>&1; then
    echo "FAIL: the window tests passed with /bin/true as the program: DISPLAYTEST_PROGRAM is not what they run" >&2
    exit 1
fi
echo "the window tests passed against $installed, and failed against a stand-in"
