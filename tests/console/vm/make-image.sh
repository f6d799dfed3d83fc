#!/usr/bin/env bash
# Makes what the console virtual machine boots, in OUT_DIR: kernel/ (Debian's, fetched once and
# kept) and initramfs.cpio with the given programs.
# Usage: make-image.sh OUT_DIR PROGRAM...
set -euo pipefail
here=$(dirname "$(realpath "$0")")
out=$(realpath -m "$1")
shift
mkdir -p "$out"
kernel=$("$here/fetch-kernel.sh" "$out/kernel-cache")
ln -sfn "$kernel" "$out/kernel"
"$here/build-initramfs.sh" "$out/initramfs.cpio" "$kernel" "$here/init" "$@"
