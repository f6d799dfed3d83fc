#!/usr/bin/env bash
# Makes what the sway machine boots, in OUT_DIR: the console machine's kernel (fetched once and
# kept) and an initramfs with sway, seatd, udev and the given programs, and the files udev and
# libinput read (their rules and quirks), on the console machine's base.
# Usage: make-image.sh OUT_DIR PROGRAM...   (PROGRAM as build-initramfs.sh takes it)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
console=$here/../../console/vm
out=$(realpath -m "$1")
shift
mkdir -p "$out"
kernel=$("$console/fetch-kernel.sh" "$out/kernel-cache")
ln -sfn "$kernel" "$out/kernel"
for program in /usr/bin/sway /usr/sbin/seatd /bin/udevadm /usr/bin/setpriv /usr/bin/env; do
    [[ -x "$program" ]] || { echo "make-image: $program is not installed" >&2; exit 1; }
done
"$console/build-initramfs.sh" "$out/base.cpio" "$kernel" "$here/init" \
    /usr/bin/sway /usr/sbin/seatd /bin/udevadm /usr/bin/setpriv /usr/bin/env "$@"

# An initramfs may be several archives one after the other: the rest goes in a second.
extra=$(mktemp -d "$out/extra.XXXXXX")
trap 'rm -rf "$extra"' EXIT
mkdir -p "$extra/lib/systemd" "$extra/lib/udev" "$extra/usr/share"
cp /bin/udevadm "$extra/lib/systemd/systemd-udevd" # udevadm is the daemon by that name
cp -r /lib/udev/rules.d "$extra/lib/udev/"
cp -r /usr/share/libinput "$extra/usr/share/"
(cd "$extra" && find . -mindepth 1 | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0) >"$out/extra.cpio"
cat "$out/base.cpio" "$out/extra.cpio" >"$out/initramfs.cpio.new"
rm -f "$out/base.cpio" "$out/extra.cpio"
mv "$out/initramfs.cpio.new" "$out/initramfs.cpio"
