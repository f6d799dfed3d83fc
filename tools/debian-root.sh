#!/usr/bin/env bash
# Runs a command in a Debian root of the named release (bookworm, trixie, ...), made once with
# debootstrap from the archive this machine's apt uses and kept under /var/cache, so a later run
# on the same machine starts at once. The root is entered with bubblewrap, which pivots into it
# (a chroot could not make the namespaces some tests need), with this source tree at the same
# path inside, and Debian's own PATH, as root.
# Needs root, debootstrap and bubblewrap (tools/deps.sh roots).
# Usage: tools/debian-root.sh RELEASE COMMAND [ARGUMENT ...]
#   DISPLAYTEST_ROOTS: where the roots are kept (default /var/cache/displaytest/roots)
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: debian-root.sh RELEASE COMMAND [ARGUMENT ...]" >&2; exit 2; }
release=$1
shift
[[ $release =~ ^[a-z]+$ ]] || { echo "debian-root.sh: '$release' is no Debian release name" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "debian-root.sh: making and entering a Debian root needs root" >&2; exit 1; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
roots=${DISPLAYTEST_ROOTS:-/var/cache/displaytest/roots}
root=$roots/$release

# The archive this machine's apt uses (deb822 or one-line sources), else debootstrap's default.
archive_mirror() {
    local mirror
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | grep -v -e security -e '^https\?://[^/]*/[^d]' | head -n 1 || true)
    [[ -n "$mirror" ]] || mirror=$(awk '$1 == "deb" && $2 ~ /debian\/?$/ { print $2; exit }' \
        /etc/apt/sources.list 2>/dev/null || true)
    echo "$mirror"
}

make_root() {
    local mirror new=$root.new
    mirror=$(archive_mirror)
    mkdir -p "$roots"
    rm -rf --one-file-system "$new"
    echo "debian-root.sh: making a $release root in $root with debootstrap ${mirror:-(its default archive)}" >&2
    if ! debootstrap --variant=minbase --include=ca-certificates "$release" "$new" ${mirror:+"$mirror"} \
        >"$roots/$release.log" 2>&1; then
        tail -20 "$roots/$release.log" >&2
        echo "debian-root.sh: debootstrap $release failed (all of it in $roots/$release.log)" >&2
        exit 1
    fi
    # The release's updates and security fixes too, as an installed system has them.
    if [[ -n "$mirror" ]]; then
        {
            echo "deb $mirror $release main"
            echo "deb $mirror $release-updates main"
            echo "deb ${mirror%/debian}/debian-security $release-security main"
        } >"$new/etc/apt/sources.list"
    fi
    # No manual pages or translations are needed to build and test; the package tests that read
    # manual pages install man-db, which puts them back for its own.
    echo 'APT::Install-Recommends "false";' >"$new/etc/apt/apt.conf.d/90displaytest"
    mv "$new" "$root"
}

# One maker at a time: a second run waits for the first's root rather than making its own.
mkdir -p "$roots"
exec 9>"$roots/$release.lock"
flock 9
[[ -x "$root/usr/bin/apt-get" ]] || make_root
exec 9>&-

# A git worktree keeps its repository elsewhere: that too, so that git works on the tree inside.
git_common=$(git -C "$source_dir" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
shared_git=()
[[ -z "$git_common" || "$git_common" == "$source_dir"/* ]] || shared_git=(--bind "$git_common" "$git_common")

# The kernel's file systems, the devices (QEMU's, a GPU's), the network and this tree; a fresh
# /tmp and /run as a booted system has. Root inside as outside: the tests that need namespaces
# make them themselves.
exec bwrap --bind "$root" / \
    --proc /proc --dev-bind /dev /dev --ro-bind /sys /sys \
    --perms 1777 --tmpfs /tmp --perms 1777 --tmpfs /var/tmp --tmpfs /run \
    --ro-bind /etc/resolv.conf /etc/resolv.conf \
    --bind "$source_dir" "$source_dir" "${shared_git[@]}" \
    --chdir "$source_dir" --die-with-parent \
    --unsetenv LD_PRELOAD \
    --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    --setenv HOME /root \
    --setenv DEBIAN_FRONTEND noninteractive \
    "$@"
