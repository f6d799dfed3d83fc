#!/usr/bin/env bash
# Installs the Debian packages a task needs, and nothing when they are all there.
# Usage: tools/deps.sh build|test|fuzz|bench|package|screens ...
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libxkbcommon-dev
                libwayland-dev wayland-protocols libdrm-dev libseat-dev
                libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xkb-dev libxkbcommon-x11-dev)
packages=()
for task in "$@"; do
    case "$task" in
        build)   packages+=("${build_packages[@]}") ;;
        test)    packages+=(googletest libgtest-dev xvfb x11-utils libx11-dev libxtst-dev
                            libxfixes-dev libxrandr-dev valgrind xkb-data
                            qemu-system-x86 busybox-static cpio xz-utils kmod libdrm-dev seatd
                            sway wtype librust-wayland-protocols-dev kwin-wayland
                            plasma-wayland-protocols dbus-daemon libdbus-1-dev openbox xdotool
                            x11-xkb-utils x11-xserver-utils
                            gnome-shell libglib2.0-bin weston) ;;
        # Debian's default clang and its libFuzzer runtime, whatever their version.
        fuzz)    packages+=(clang libclang-rt-dev) ;;
        bench)   packages+=(libbenchmark-dev xvfb libx11-dev libxtst-dev libxfixes-dev libxext-dev zlib1g-dev feh
                            python3 libxkbcommon-dev sway librust-wayland-protocols-dev wayland-protocols) ;;
        # What the package target needs to build the .deb (its first line), then what the
        # package tests check it with, down to a fresh Debian root made with debootstrap.
        package) packages+=("${build_packages[@]}" dpkg-dev file binutils
                            desktop-file-utils appstream man-db groff-base python3 lintian devscripts
                            git debootstrap) ;;
        screens) packages+=(xvfb x11-apps xdotool python3) ;;
        *) echo "deps.sh: unknown task '$task'" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
