#!/usr/bin/env bash
# The Debian changelog follows CHANGELOG.md: every item of it, released or not, is in the
# packaged changelog, and a tree with work listed under "## Unreleased" is packaged as
# "NEWEST+unreleased", never as the release before it. Cases are small CHANGELOG.md files run
# through the script that makes the package's changelog; then the project's own.
# Usage: changelog.sh BUILD_DIR CMAKE
set -euo pipefail

build=$1 cmake=$2
source "$(dirname "$0")/checks.sh"
script=$source_dir/packaging/DebianChangelog.cmake

# make_changelog VERSION < CHANGELOG.md: the Debian changelog on stdout, or the script's error.
make_changelog() {
    cat >"$work/CHANGELOG.md"
    "$cmake" -DINPUT="$work/CHANGELOG.md" -DOUTPUT="$work/changelog" -DPACKAGE=displaytest -DVERSION="$1" \
        -DMAINTAINER="A B <a@b.invalid>" -P "$script" >"$work/error" 2>&1 || { cat "$work/error"; return 1; }
    cat "$work/changelog"
}

# case: name, version asked for, CHANGELOG.md, then what dpkg-parsechangelog must say of the
# newest entry (Version and Distribution), or "error: TEXT" for a CHANGELOG.md refused.
check_case() {
    local name=$1 version=$2 text=$3 want=$4 out got
    if ! out=$(make_changelog "$version" <<<"$text"); then
        # CMake wraps its messages: compared with the spaces and line ends run together.
        out=$(tr -s ' \n' '  ' <<<"$out")
        [[ "$want" == "error: "* && "$out" == *"${want#error: }"* ]] || fail "$name: refused: $out"
        return
    fi
    [[ "$want" != "error: "* ]] || { fail "$name: accepted, where it should say ${want#error: }"; return; }
    dpkg-parsechangelog -l "$work/changelog" >"$work/fields" 2>"$work/parse-errors" || true
    [[ ! -s "$work/parse-errors" ]] || fail "$name: dpkg-parsechangelog: $(cat "$work/parse-errors")"
    got="$(sed -n 's/^Version: //p' "$work/fields") $(sed -n 's/^Distribution: //p' "$work/fields")"
    [[ "$got" == "$want" ]] || fail "$name: the newest entry is '$got', not '$want'"
    # Every item, released or not, is there.
    local items entries
    items=$(grep -c '^- ' <<<"$text" || true)
    entries=$(grep -c '^  \* ' "$work/changelog" || true)
    [[ "$items" -eq "$entries" ]] || fail "$name: $items items in CHANGELOG.md, $entries in the Debian changelog"
}

released='## 1.1.0 - 2026-12-31

- Second.

## 1.0.0 - 2026-12-30

- First, with a line
  that goes on.'

check_case "releases only" 1.1.0 "# Changelog

## Unreleased

$released" "1.1.0 unstable"
check_case "work since the newest release" 1.1.0+unreleased "# Changelog

## Unreleased

- Not yet released.

$released" "1.1.0+unreleased UNRELEASED"
check_case "work since, packaged as the release" 1.1.0 "## Unreleased

- Not yet released.

$released" "error: the newest release is '1.1.0+unreleased', not this version, 1.1.0"
check_case "a version with no entry" 1.2.0 "$released" "error: the newest release is '1.1.0', not this version, 1.2.0"
check_case "Unreleased below a release" 1.1.0 "$released

## Unreleased

- Late." "error: \"## Unreleased\" comes above every release"
check_case "a heading with no date" 1.1.0 "## 1.1.0

- Second." "error: a release heading is"

# The project's own: every item of CHANGELOG.md is in the changelog the build packages, whose
# newest entry is the package's version.
zcat "$build/packaging/changelog.gz" >"$work/packaged"
items=$(grep -c '^- ' "$source_dir/CHANGELOG.md")
entries=$(grep -c '^  \* ' "$work/packaged")
[[ "$items" -eq "$entries" ]] || fail "CHANGELOG.md has $items items, the packaged changelog $entries"
packaged=$(dpkg-parsechangelog -l "$work/packaged" -S Version)
package=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ "$packaged" == "$package" ]] || fail "the packaged changelog's newest entry is $packaged, the package $package"

finish "the Debian changelog follows CHANGELOG.md"
