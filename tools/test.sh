#!/usr/bin/env bash
# Builds everything and runs every test, in passes that each run to their end whatever an
# earlier one did, then says in one summary how each went; the status is 0 only if all passed.
# Every pass builds with warnings as errors.
#   build     this system's compiler, every test (the console's machines, every desktop and
#             compositor, the package and its checks, the slow ones)
#   sanitize  built with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize): the
#             unit and fuzz-corpus tests, the program on bare Xvfb and under openbox, on sway, and
#             with the session bus; not the console's machines, GNOME Shell, KWin, Weston, the
#             other X11 desktops, the floods of input on sway sent as fast as sway takes them,
#             the 100,000-event bursts or the package tests, which only repeat the same paths of
#             the program at a greater cost and run in the first pass
#   debian13  in a Debian 13 root made with debootstrap and kept under /var/cache (as root, or
#             through sudo): built with GCC and with clang; the unit and fuzz-corpus tests, the
#             package and Debian 13's checkers of it, and the program on Debian 13's sway, GNOME
#             Shell, KWin (its X11 back end) and mutter on Xvfb (tools/test-release.sh); skipped
#             on a Debian 13 system, whose first pass is all of that
# Usage: tools/test.sh [PASS ...]   (default: every pass)
set -uo pipefail
cd "$(dirname "$0")/.."
# Debian keeps depmod, ldconfig and the like in /usr/sbin, outside an ordinary user's PATH.
[[ ":$PATH:" == *:/usr/sbin:* ]] || PATH=$PATH:/usr/sbin
[[ ":$PATH:" == *:/sbin:* ]] || PATH=$PATH:/sbin
export PATH
jobs=$(nproc)
all_passes=(build sanitize debian13)
passes=("$@")
[[ ${#passes[@]} -gt 0 ]] || passes=("${all_passes[@]}")
for pass in "${passes[@]}"; do
    [[ " ${all_passes[*]} " == *" $pass "* ]] \
        || { echo "test.sh: unknown pass '$pass' (passes: ${all_passes[*]})" >&2; exit 2; }
done

configure() { # build folder, then options
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISPLAYTEST_TESTS=ON \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
}

pass_build() {
    tools/deps.sh build test package screens desktops
    configure build
    cmake --build build
    ctest --test-dir build --output-on-failure -j "$jobs"
}

pass_sanitize() {
    tools/deps.sh build test
    configure build-sanitize -DDISPLAYTEST_SANITIZE=ON
    cmake --build build-sanitize
    # What the sanitizers watch is the program's own code: every host on its lighter servers. The
    # compositors and managers that only repeat a host's paths at a greater cost (KWin, Weston,
    # the X11 desktops but openbox) are the first pass's; so is sway's flood of input as fast as
    # sway takes it, far faster than any keyboard, where sway drops a client that has not read for
    # a millisecond or two, and on two loaded cores the machine, not the program, decides whether
    # it is dropped (the floods at a keyboard's fastest, and with the socket's reader stopped, run
    # here).
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE 'heavy|package|desktop' \
        -E '^(Scales/(FractionalScaleTest|TouchOnKwinTest|KwinX11Test)|FractionalScaleChangeTest|IdleInhibitOnKwinTest|Outputs/WestonTest|KwinBurstTest\.|BurstTest\.TakesEveryKeyOfAFloodAsFastAsSwayTakesThem$)'
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -R '^Desktop\.Openbox_'
}

pass_debian13() {
    if [[ $(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}") == debian:13 ]]; then
        echo "test.sh: this system is Debian 13: the first pass has tested it"
        return 77
    fi
    local as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo --preserve-env=CI)
    tools/deps.sh roots
    local status=0
    "${as_root[@]}" tools/debian-root.sh trixie tools/test-release.sh build-debian13 "$jobs" || status=$?
    # What root built in an ordinary user's tree is given back to the user.
    [[ ${#as_root[@]} -eq 0 ]] || sudo chown -R "$(id -u):$(id -g)" build-debian13 build-debian13-clang
    return "$status"
}

names=()
results=()
counts=()
minutes=()
for pass in "${passes[@]}"; do
    echo "=== test.sh: pass $pass"
    log=$(mktemp)
    start=$SECONDS
    # Each pass stops at its own first failure (set -e in its subshell), never the next pass.
    (set -e; "pass_$pass") 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    case $status in
        0) result=passed ;;
        77) result=skipped ;;
        *) result="FAILED (status $status)" ;;
    esac
    names+=("$pass")
    results+=("$result")
    minutes+=("$(((SECONDS - start) / 60))m$(((SECONDS - start) % 60))s")
    # ctest's own counts, "100% tests passed, 0 tests failed out of 425", of the pass's runs.
    counts+=("$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$log" \
        | awk '{ failed += $4; total += $NF } END { if (total) printf "%d of %d tests failed", failed, total }')")
    rm -f "$log"
done

echo "=== test.sh: summary"
failed=0
for i in "${!names[@]}"; do
    printf '%-9s %-20s %8s  %s\n' "${names[$i]}" "${results[$i]}" "${minutes[$i]}" "${counts[$i]}"
    [[ ${results[$i]} == passed || ${results[$i]} == skipped ]] || failed=$((failed + 1))
done
echo "passes: $(( ${#names[@]} - failed )) passed, $failed failed"
[[ $failed -eq 0 ]]
