#!/bin/sh
# Lists the symbols the host modules leave undefined that the program's own archives (its
# runtime, and the C++ runtime it links in) define: as a linker script that pulls each one into
# the program (EXTERN) and a dynamic list that exports it. The modules' other undefined symbols
# are their platform libraries' and the C library's (versioned, or named by their own NEEDED).
# Usage: host-module-exports.sh NM SCRIPT LIST MODULE... -- ARCHIVE...
set -eu
nm=$1 script=$2 list=$3
shift 3
modules=
while [ "$1" != -- ]; do
    modules="$modules $1"
    shift
done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Weak references (w) are the start files' own, left unbound on purpose.
# shellcheck disable=SC2086
"$nm" -D --format=posix --undefined-only $modules | awk '$2 == "U" && $1 !~ /@/ { print $1 }' | sort -u >"$work/wanted"
"$nm" --format=posix --defined-only --extern-only "$@" 2>/dev/null \
    | awk 'NF >= 2 && $2 ~ /^[A-Za-z]$/ { print $1 }' | sort -u >"$work/offered"
comm -12 "$work/wanted" "$work/offered" >"$work/both"
[ -s "$work/both" ] || { echo "host-module-exports.sh: the modules need nothing of the program" >&2; exit 1; }
{ echo "EXTERN("; sed 's/^/    /' "$work/both"; echo ")"; } >"$script.new"
{ echo "{"; sed 's/.*/    "&";/' "$work/both"; echo "};"; } >"$list.new"
mv "$script.new" "$script"
mv "$list.new" "$list"
