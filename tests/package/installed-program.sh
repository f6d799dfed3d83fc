#!/usr/bin/env bash
# The real-window tests run against an installed program, as a distribution tests the program
# its package installs: installed under a DESTDIR, named by DISPLAYTEST_PROGRAM. That the
# variable is what picks the program is shown by a stand-in that shows nothing, which must fail
# the same tests.
# Usage: installed-program.sh BUILD_DIR CMAKE WINDOW_TESTS [WAYLAND_TESTS]
set -euo pipefail

build=$1 cmake=$2 window_tests=$3 wayland_tests=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The compositor tests run the program as another user when run as root: it must reach it.
chmod 0755 "$work"

DESTDIR=$work/root "$cmake" --install "$build" --prefix /usr >/dev/null
installed=$work/root/usr/bin/displaytest
[[ -x "$installed" ]] || { echo "FAIL: nothing installed at $installed" >&2; exit 1; }

# run_against NAME TESTS FILTER: the tests that FILTER picks pass against the installed program.
run_against() {
    local name=$1 tests=$2 filter=$3
    if ! DISPLAYTEST_PROGRAM=$installed "$tests" --gtest_filter="$filter" --gtest_brief=1 >"$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        echo "FAIL: the $name tests failed against the installed program" >&2
        exit 1
    fi
    grep -E '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$work/$name.log" \
        || { cat "$work/$name.log" >&2; echo "FAIL: no $name test ran" >&2; exit 1; }
}
# On Xvfb: the start, the whole ring and the exit, at every size those tests take; with no
# display at all.
run_against window "$window_tests" '*StartupTest.*:*ScreenRingTest.*:ScreenRing.*:*NoDisplayTest.*'
# On sway: the ring on every device pixel of a scaled output, and the exit.
if [[ -n "$wayland_tests" ]]; then
    run_against wayland "$wayland_tests" '*RingTest.*/Scale2:*ExitTest.*/Scale1Even'
fi

if DISPLAYTEST_PROGRAM=/bin/true "$window_tests" --gtest_filter='*StartupTest.CoversTheWholeScreenInRed*' \
    >"$work/stand-in.log" 2>&1; then
    echo "FAIL: the window tests passed with /bin/true as the program: DISPLAYTEST_PROGRAM is not what they run" >&2
    exit 1
fi
echo "the real-display tests passed against $installed, and failed against a stand-in"
