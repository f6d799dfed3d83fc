#!/usr/bin/env bash
# Builds the console virtual machine's initramfs (cpio newc, uncompressed: the emulated CPU
# unpacks nothing): static busybox, the given programs with every library ldd names and the
# dynamic loader, the kernel's display and input modules, the XKB data and the console's
# keyboard settings, an ordinary user, and the guest's /init. A PROGRAM given as FILE=PATH (a
# library the program loads itself, such as a host module) is put at PATH, with its libraries.
# Usage: build-initramfs.sh OUT.cpio KERNEL_DIR INIT PROGRAM...
set -euo pipefail
# depmod and ldconfig are in /usr/sbin, outside an ordinary user's PATH.
PATH=$PATH:/usr/sbin:/sbin
out=$(realpath -m "$1")
kernel=$2
init=$3
shift 3

root=$(mktemp -d "${out}.root.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,run,tmp,etc/default,usr/bin,usr/share/X11,lib/modules}

cp /bin/busybox "$root/bin/busybox"
file_of() { readlink -f "$1"; }
[[ "$(ldd /bin/busybox 2>&1 || true)" == *"not a dynamic executable"* ]] ||
    { echo "build-initramfs: /bin/busybox is not static (busybox-static is needed)" >&2; exit 1; }

copy_libraries_of() {
    local file=$1 library
    # ldd prints "name => /path (addr)" per library and the loader as "/path (addr)".
    for library in $(ldd "$file" 2>/dev/null | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) (.*/\1/p'); do
        mkdir -p "$root$(dirname "$library")"
        [[ -e "$root$library" ]] || cp "$(file_of "$library")" "$root$library"
    done
}
copy_with_libraries() {
    local program=$1
    install -m 755 "$(file_of "$program")" "$root/usr/bin/$(basename "$program")"
    copy_libraries_of "$program"
}
for program in "$@"; do
    if [[ "$program" == *=* ]]; then
        mkdir -p "$(dirname "$root${program#*=}")"
        install -m 644 "$(file_of "${program%%=*}")" "$root${program#*=}"
        copy_libraries_of "${program%%=*}"
    else
        copy_with_libraries "$program"
    fi
done
# displaytest loads libseat only when a seat daemon must open the devices, so ldd does not name it.
seat_library=$(ldconfig -p | awk '$1 == "libseat.so.1" && /x86-64/ && !found { print $NF; found = 1 }')
[[ -n "$seat_library" ]] || { echo "build-initramfs: libseat.so.1 is not installed (libseat1)" >&2; exit 1; }
mkdir -p "$root$(dirname "$seat_library")"
cp "$(file_of "$seat_library")" "$root$seat_library"
copy_libraries_of "$seat_library"

cp "$kernel"/modules/*.ko "$root/lib/modules/"
cp "$kernel/modules.load" "$root/lib/modules/"
cp -r /usr/share/X11/xkb "$root/usr/share/X11/xkb"
cat >"$root/etc/default/keyboard" <<'KEYBOARD'
XKBMODEL="pc105"
XKBLAYOUT="us"
XKBVARIANT=""
XKBOPTIONS=""
BACKSPACE="guess"
KEYBOARD
# An ordinary user, with no rights on the devices (devtmpfs makes them root's alone) until a
# test gives the groups video and input theirs.
printf 'root:x:0:0:root:/:/bin/sh\ntester:x:1000:1000:tester:/tmp:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\nvideo:x:44:tester\ninput:x:105:tester\ntester:x:1000:\n' >"$root/etc/group"
install -m 755 "$init" "$root/init"

(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0) >"$out.new"
mv "$out.new" "$out"
