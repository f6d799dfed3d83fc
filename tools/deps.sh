#!/usr/bin/env bash
# Installs the Debian packages a task needs, and nothing when they are all there.
# Usage: tools/deps.sh build|test|fuzz|bench|deb|package|screens|desktops|mutter|roots ...
set -euo pipefail

# What differs between Debian releases: the wlr protocol files came with wayland-protocols' Rust
# crate up to Debian 12, and have a package of their own from Debian 13 on.
version_id=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
if [[ "$version_id" =~ ^[0-9]+$ && "$version_id" -le 12 ]]; then
    wlr_protocols=librust-wayland-protocols-dev
else
    wlr_protocols=librust-wayland-protocols-wlr-dev
fi

build_packages=(cmake ninja-build g++ pkg-config libxkbcommon-dev
                libwayland-dev wayland-protocols libdrm-dev libseat-dev libdbus-1-dev
                libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xkb-dev libxkbcommon-x11-dev
                libxcb-screensaver0-dev libxcb-xinput-dev)
deb_packages=("${build_packages[@]}" dpkg-dev file binutils appstream)
packages=()
for task in "$@"; do
    case "$task" in
        build)   packages+=("${build_packages[@]}") ;;
        test)    packages+=(googletest libgtest-dev xvfb x11-utils libx11-dev libxtst-dev libxss-dev libxi-dev
                            libxfixes-dev libxrandr-dev libxcomposite-dev valgrind xkb-data
                            qemu-system-x86 ovmf busybox-static cpio xz-utils kmod libdrm-dev seatd
                            sway swaybg swayidle udev wtype "$wlr_protocols" kwin-wayland
                            plasma-wayland-protocols dbus-daemon libdbus-1-dev openbox xdotool
                            x11-xkb-utils x11-xserver-utils
                            gnome-shell libglib2.0-bin weston python3-gi gir1.2-glib-2.0
                            gnome-session-bin gnome-settings-daemon xscreensaver
                            tigervnc-standalone-server xserver-xephyr) ;;
        # Debian's default clang and its libFuzzer runtime, whatever their version.
        fuzz)    packages+=(clang libclang-rt-dev) ;;
        bench)   packages+=(libbenchmark-dev xvfb libx11-dev libxtst-dev libxfixes-dev libxext-dev libxdamage-dev
                            python3 libxkbcommon-dev sway "$wlr_protocols" wayland-protocols) ;;
        # What the package target needs to build the .deb and nothing more (appstreamcli's
        # version says how the metainfo names its developer).
        deb)     packages+=("${deb_packages[@]}") ;;
        # The .deb, then what the package tests check it with, down to a fresh Debian root made
        # with debootstrap.
        package) packages+=("${deb_packages[@]}"
                            desktop-file-utils man-db groff-base python3 lintian devscripts
                            git debootstrap) ;;
        screens) packages+=(xvfb x11-apps xdotool python3) ;;
        # The X11 desktops the real-window tests run the program under, each on its own Xvfb;
        # Xorg's dummy driver gives two outputs with a CRTC each. feh is fluxbox's wallpaper
        # setter: without one, fluxbox shows a dialog a moment after it starts, which takes the
        # focus from whatever window has it.
        desktops) packages+=(xvfb dbus-daemon openbox picom mutter kwin-x11 xfwm4 xfce4-panel xfconf i3-wm
                             awesome fluxbox icewm xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
                             marco mate-settings-daemon-common metacity compiz-core compiz-plugins
                             budgie-core enlightenment muffin cinnamon-settings-daemon wmctrl tint2 xmonad feh) ;;
        # mutter alone on Xvfb, for a release's root, which needs not every desktop (tools/test-release.sh).
        mutter)  packages+=(xvfb dbus-daemon mutter x11-xserver-utils wmctrl) ;;
        # What makes and enters another release's root (tools/debian-root.sh).
        roots)   packages+=(debootstrap bubblewrap debian-archive-keyring) ;;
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

# A fresh machine runs its own package upgrades for a while after boot, and other installs may
# run beside this one: apt's locks are waited for, up to this long, never taken as a failure.
lock_wait=900
# apt-get waits for dpkg's lock itself, but fails at once on the lock of its package lists
# (update) or of its downloads: that failure is waited out here, and tried again.
apt_get() {
    local output status waited=0
    output=$(mktemp)
    while :; do
        status=0
        if [[ $waited -eq 0 ]]; then
            "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 \
                | tee "$output" || status=${PIPESTATUS[0]}
        else # the same lock errors again and again would bury what matters: shown once it is over
            "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" \
                >"$output" 2>&1 || status=$?
        fi
        if [[ $status -eq 0 ]] || ! grep -q 'Could not get lock' "$output" || [[ $waited -ge $lock_wait ]]; then
            [[ $waited -eq 0 ]] || cat "$output"
            rm -f "$output"
            return "$status"
        fi
        [[ $waited -gt 0 ]] || echo "deps.sh: another package manager holds apt's lock: waiting up to $((lock_wait / 60)) minutes for it" >&2
        sleep 5
        waited=$((waited + 5))
    done
}

echo "Installing: ${missing[*]}" >&2
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
