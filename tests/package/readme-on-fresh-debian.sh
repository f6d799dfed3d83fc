#!/usr/bin/env bash
# The README's install steps, exactly as written, on a fresh Debian of the release this runs on
# (Debian 12, or 13 in the Debian 13 pass's root): a minimal root made by
# debootstrap, with sudo and one ordinary user as the installer leaves them, and a fresh clone
# of this tree and its unpacked source tarball in the user's home. Each shell block under "## Install" runs in turn, and after
# each the system is checked: the package installed with every library it needs, then purged
# with nothing left; the same files under /usr/local, then removed.
# Needs root, debootstrap and Debian's archive (the one this machine's apt uses); skipped with
# status 77 without them.
# Usage: readme-on-fresh-debian.sh CMAKE
set -euo pipefail

cmake=$1
source "$(dirname "$0")/checks.sh"
skip() { echo "SKIP: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "making a Debian root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (tools/deps.sh package)"
command -v git >/dev/null || skip "git is not installed"
# The steps use sudo, which a process under no_new_privs (a sandbox such as bubblewrap) cannot.
grep -q '^NoNewPrivs:[[:space:]]*1' /proc/self/status && skip "sudo cannot run under no_new_privs (a sandbox)"

root=$work/root
# The scratch folder holds the new root, with the kernel's file systems mounted in it.
cleanup() {
    local mount
    for mount in proc dev/pts dev; do
        mountpoint -q "$root/$mount" 2>/dev/null && umount -l "$root/$mount"
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The README's shell blocks under "## Install", one file each, in order.
awk -v dir="$work" '
    /^## / { in_install = ($0 == "## Install") }
    in_install && /^```sh$/ { block++; file = dir "/block" block ".sh"; next }
    file && /^```$/ { close(file); file = ""; next }
    file { print > file }' "$source_dir/README.md"
blocks=$(ls "$work"/block*.sh 2>/dev/null | wc -l)
[[ $blocks -eq 4 ]] || { echo "FAIL: the Install section has $blocks shell blocks, where these checks know 4" >&2; exit 1; }

# The release this system runs, and the archive its apt uses, else debootstrap's own default.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
release_name="Debian $(. /etc/os-release && echo "${VERSION_ID:-$release}")"
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1 || true)
[[ -n "$mirror" ]] || mirror=$(awk -v release="$release" '$1 == "deb" && $3 == release { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
echo "debootstrap $release ${mirror:-(its default archive)}"
if ! debootstrap --variant=minbase "$release" "$root" ${mirror:+"$mirror"} >"$work/debootstrap.log" 2>&1; then
    if grep -qE 'Failed getting release file|Failure trying to run|Could not resolve' "$work/debootstrap.log"; then
        skip "Debian's archive cannot be reached: $(grep -m1 -E 'Failed|Could not' "$work/debootstrap.log")"
    fi
    tail -20 "$work/debootstrap.log" >&2
    echo "FAIL: debootstrap failed" >&2
    exit 1
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
# As a fresh install with a user who may use sudo (here without a password, as no one types it).
in_root apt-get install -y -q --no-install-recommends sudo >"$work/sudo.log" 2>&1 \
    || { cat "$work/sudo.log" >&2; echo "FAIL: sudo could not be installed" >&2; exit 1; }
in_root useradd -m -s /bin/bash -G sudo user
echo 'user ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/user"
chmod 0440 "$root/etc/sudoers.d/user"

# A fresh clone of the commit under test, and the source tarball of it unpacked, as the user's
# own: the package is made in the clone, the plain install in the tarball's tree.
git clone -q --no-hardlinks "$source_dir" "$root/home/user/displaytest"
git -C "$root/home/user/displaytest" checkout -q "$(git -C "$source_dir" rev-parse HEAD)"
"$cmake" -DSOURCE_DIR="$source_dir" -DNAME=displaytest-source -DOUTPUT="$work/source.tar.gz" \
    -P "$source_dir/packaging/SourceTarball.cmake" >"$work/dist.log" 2>&1 \
    || { cat "$work/dist.log" >&2; echo "FAIL: no source tarball" >&2; exit 1; }
tar -xzf "$work/source.tar.gz" -C "$root/home/user"
in_root chown -R user:user /home/user/displaytest /home/user/displaytest-source

run_block() {
    local block=$1 tree=$2
    echo "--- README block $block, in $tree:"
    cat "$work/block$block.sh"
    cp "$work/block$block.sh" "$root/home/user/block$block.sh"
    # What apt asks ("Do you want to continue?") is answered yes, as the user would.
    if ! in_root su - user -c "cd $tree && bash -e ../block$block.sh" < <(yes) >"$work/run$block.log" 2>&1; then
        tail -40 "$work/run$block.log" >&2
        fail "README block $block failed on a fresh $release_name"
        return 1
    fi
}

# Installed: every library the program loads is there, brought by the package's Depends alone.
check_installed() {
    local binary=$1 missing
    in_root test -x "$binary" || { fail "no executable $binary"; return; }
    missing=$(in_root ldd "$binary" | grep 'not found' || true)
    [[ -z "$missing" ]] || fail "$binary lacks libraries on a fresh system: $missing"
    in_root test -r /usr/share/applications/org.displaytest.displaytest.desktop \
        || [[ "$binary" == /usr/local/* ]] || fail "no desktop entry"
}

if run_block 1 displaytest; then
    [[ $(in_root dpkg-query -W -f='${Status}' displaytest 2>/dev/null) == "install ok installed" ]] \
        || fail "block 1 did not install the package"
    check_installed /usr/bin/displaytest
    in_root dpkg-query -W -f='${Suggests}' displaytest | grep -q libseat1 || fail "the package does not suggest libseat1"
    # What installing it brings by default (Depends and Recommends, all the way down) holds no
    # seat daemon: the build's libseat-dev may have brought seatd here, the package must not.
    brought=$(in_root apt-cache depends --recurse --installed --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances displaytest | grep -E '^(seatd|libseat1)$' || true)
    [[ -z "$brought" ]] || fail "installing the package brings: $brought"
fi
if run_block 2 displaytest; then
    in_root dpkg-query -W -f='${Status}' displaytest 2>/dev/null | grep -q 'installed' \
        && fail "block 2 left the package installed"
    left=$(in_root sh -c 'ls -d /usr/bin/displaytest /usr/share/doc/displaytest /usr/share/man/man1/displaytest.1.gz 2>/dev/null' || true)
    [[ -z "$left" ]] || fail "block 2 left: $left"
fi
if run_block 3 displaytest-source; then
    check_installed /usr/local/bin/displaytest
    [[ -s "$root/home/user/displaytest-source/build/install_manifest.txt" ]] || fail "no install manifest"
fi
if run_block 4 displaytest-source; then
    left=$(in_root find /usr/local -type f -o -name '*displaytest*')
    [[ -z "$left" ]] || fail "block 4 left under /usr/local: $left"
fi

finish "every shell block under Install works as written on a fresh $release_name"
