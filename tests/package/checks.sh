# What the package checks share, sourced by each: the source tree, a scratch folder removed at
# exit, and the failures counted so that one run reports every check that failed.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the run: status 1 and the count when a check failed, else the line that says what held.
finish() {
    if [[ $failures -gt 0 ]]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
}
