#!/usr/bin/env bash
# The source tarball: it unpacks to displaytest-VERSION/ holding exactly the files git tracks,
# is the same bytes when made again, and builds and passes the unit tests from the unpacked tree
# with no network (in a network namespace of its own, where one can be made).
# Usage: source-tarball.sh BUILD_DIR CMAKE CTEST
set -euo pipefail

build=$1 cmake=$2 ctest=$3
source "$(dirname "$0")/checks.sh"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n "$version" ]] || { echo "FAIL: no package version in $build/CPackConfig.cmake" >&2; exit 1; }
name=displaytest-$version
make_tarball() {
    "$cmake" -DSOURCE_DIR="$source_dir" -DNAME="$name" -DOUTPUT="$1" -P "$source_dir/packaging/SourceTarball.cmake" \
        >"$work/dist.log" 2>&1 || { cat "$work/dist.log" >&2; echo "FAIL: the tarball was not made" >&2; exit 1; }
}
make_tarball "$work/first.tar.gz"
make_tarball "$work/second.tar.gz"
cmp -s "$work/first.tar.gz" "$work/second.tar.gz" || fail "two tarballs of one commit differ"

# Exactly the tracked files, each under the one top folder, which holds nothing else.
expected=$(git -C "$source_dir" ls-tree -r --name-only HEAD | sed "s|^|$name/|" | sort)
listed=$(tar -tzf "$work/first.tar.gz" | grep -v '/$' | sort)
[[ "$listed" == "$expected" ]] || fail "the tarball's files are not the tracked ones:
$(diff <(echo "$expected") <(echo "$listed") | head -20)"
outside=$(tar -tzf "$work/first.tar.gz" | grep -v "^$name/" || true)
[[ -z "$outside" ]] || fail "entries outside $name/: $outside"

# Built and tested from the unpacked tree alone: no git, no network.
tar -xzf "$work/first.tar.gz" -C "$work"
offline=()
if unshare -n true 2>/dev/null; then
    offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
    offline=(unshare -rn)
else
    echo "note: no network namespace can be made here; the build runs with the network there is"
fi
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
if ! "${offline[@]}" env -u GIT_DIR "$cmake" -S "$work/$name" -B "$work/build" -G Ninja -DDISPLAYTEST_TESTS=ON \
        >"$work/configure.log" 2>&1; then
    tail -30 "$work/configure.log" >&2
    fail "the unpacked tree does not configure"
elif ! "${offline[@]}" "$cmake" --build "$work/build" --target unit_tests displaytest -j "$jobs" \
        >"$work/build.log" 2>&1; then
    tail -30 "$work/build.log" >&2
    fail "the unpacked tree does not build"
elif ! "${offline[@]}" "$ctest" --test-dir "$work/build" -L '^unit$' -j "$jobs" >"$work/test.log" 2>&1; then
    tail -30 "$work/test.log" >&2
    fail "the unit tests fail in the unpacked tree"
else
    grep -E 'tests passed' "$work/test.log"
fi

finish "the tarball $name.tar.gz holds the tracked files and builds and passes its unit tests offline"
