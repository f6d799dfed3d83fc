#!/usr/bin/env bash
# Fetches the kernel that Debian's linux-image-amd64 depends on, unpacks it (never installs it)
# and keeps what the console virtual machine boots: a plain vmlinux (and the compressed image for
# UEFI firmware) and the display, input and virtio modules with a load order. Runs once per
# kernel version; later runs print the folder.
# Usage: fetch-kernel.sh CACHE_DIR   -> prints CACHE_DIR/<version>
set -euo pipefail
# depmod and ldconfig are in /usr/sbin, outside an ordinary user's PATH.
PATH=$PATH:/usr/sbin:/sbin
cache=$(realpath -m "$1")
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

package_of_meta() { apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n1; }
package=$(package_of_meta)
if [[ -z "$package" ]]; then
    # A fresh machine may have no package lists yet.
    "${sudo[@]}" apt-get update -q >&2
    package=$(package_of_meta)
fi
[[ -n "$package" ]] || { echo "fetch-kernel: linux-image-amd64 names no kernel package" >&2; exit 1; }
release=${package#linux-image-}
out="$cache/$release"
if [[ -s "$out/vmlinux" && -s "$out/vmlinuz" && -s "$out/modules.load" ]]; then
    echo "$out"
    exit 0
fi

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q "$package" >&2 2>"$work/download.log") ||
    { cat "$work/download.log" >&2; exit 1; }
dpkg-deb -x "$work"/"$package"_*.deb "$work/root"

# The bzImage's payload is xz: decompressed once here, the kernel skips doing it at every boot.
image="$work/root/boot/vmlinuz-$release"
offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | head -n1 | cut -d: -f1)
[[ -n "$offset" ]] || { echo "fetch-kernel: no xz payload in $image" >&2; exit 1; }
tail -c +"$((offset + 1))" "$image" | xz -dc --single-stream >"$work/vmlinux" 2>/dev/null || true
[[ "$(head -c 4 "$work/vmlinux" | od -An -c | tr -d ' ')" == "177ELF" ]] ||
    { echo "fetch-kernel: $image did not unpack to an ELF kernel" >&2; exit 1; }

# Only modules.order and the .ko files ship; depmod makes modules.dep from them.
depmod -b "$work/root" "$release"
modules="$work/root/lib/modules/$release"
wanted=(bochs virtio-gpu virtio_pci virtio_input evdev uinput)
declare -A loaded=()
order=()
add() { # a module after everything it depends on, as modules.dep lists them (last loads first)
    local path=$1 deps dep
    [[ -n "${loaded[$path]:-}" ]] && return
    loaded[$path]=1
    deps=$(grep -m1 "^$path:" "$modules/modules.dep" | cut -d: -f2)
    for dep in $(echo $deps | tr ' ' '\n' | tac); do add "$dep"; done
    order+=("$path")
}
for name in "${wanted[@]}"; do
    path=$(grep -m1 -E "^([^:]*/)?$name\.ko(\.xz)?:" "$modules/modules.dep" | cut -d: -f1)
    [[ -n "$path" ]] || { echo "fetch-kernel: no module $name in $package" >&2; exit 1; }
    add "$path"
done

rm -rf "$out.new"
mkdir -p "$out.new/modules"
for path in "${order[@]}"; do
    cp "$modules/$path" "$out.new/modules/"
    basename "$path" >>"$out.new/modules.load"
done
mv "$work/vmlinux" "$out.new/vmlinux"
# The compressed image as well, for UEFI firmware, which starts the kernel by its EFI stub.
cp "$image" "$out.new/vmlinuz"
rm -rf "$out"
mv "$out.new" "$out"
echo "$out"
