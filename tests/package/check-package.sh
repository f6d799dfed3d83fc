#!/usr/bin/env bash
# Checks what reaches a user's machine: the files `cmake --install` puts under a prefix, or
# the Debian package CPack makes of them, unpacked into a temporary root.
# Usage: check-package.sh install BUILD_DIR CMAKE
#        check-package.sh deb BUILD_DIR CPACK
set -euo pipefail

mode=$1 build=$2 tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

app_id=org.displaytest.displaytest
expected_files="bin/displaytest
share/applications/$app_id.desktop
share/icons/hicolor/16x16/apps/displaytest.png
share/icons/hicolor/32x32/apps/displaytest.png
share/icons/hicolor/scalable/apps/displaytest.svg
share/man/man1/displaytest.1.gz
share/metainfo/$app_id.metainfo.xml"

# Every check on one installed tree; prefix is where bin/ and share/ are.
check_tree() {
    local prefix=$1
    local listed
    listed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
    [[ "$listed" == "$expected_files" ]] || fail "installed files differ:
$(diff <(echo "$expected_files") <(echo "$listed") || true)"

    [[ -x "$prefix/bin/displaytest" ]] || fail "bin/displaytest is not executable"
    file -b "$prefix/bin/displaytest" | grep -Eq '^ELF [0-9]+-bit .*(executable|shared object)' \
        || fail "bin/displaytest is not an executable: $(file -b "$prefix/bin/displaytest")"

    local desktop=$prefix/share/applications/$app_id.desktop
    local said
    if ! said=$(desktop-file-validate "$desktop" 2>&1) || [[ -n "$said" ]]; then
        fail "desktop-file-validate: $said"
    fi
    for line in "Name=Display Test" "Exec=displaytest" "Icon=displaytest" "Terminal=false" \
                "Categories=Utility;" "Type=Application"; do
        grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
    done
    [[ $(grep -c '^Comment=.' "$desktop") -eq 1 ]] || fail "the desktop entry needs one Comment"

    local metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
    if ! said=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1); then
        fail "appstreamcli validate: $said"
    fi
    grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
        || fail "the metainfo does not launch $app_id.desktop"
    grep -qF "<binary>displaytest</binary>" "$metainfo" || fail "the metainfo does not provide the binary"

    local size
    for size in 16 32; do
        file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/displaytest.png" \
            | grep -q "^PNG image data, $size x $size," || fail "the ${size}x${size} icon is not a $size-pixel PNG"
    done
    file -b "$prefix/share/icons/hicolor/scalable/apps/displaytest.svg" | grep -q '^SVG Scalable Vector Graphics image' \
        || fail "the scalable icon is not an SVG"

    # man-db's sandbox needs system calls a container may refuse; the page is ours anyway.
    local page warnings
    page=$(MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/displaytest.1.gz" \
        2>"$work/man-warnings") || fail "man could not format the page"
    warnings=$(cat "$work/man-warnings")
    [[ -z "$warnings" ]] || fail "man --warnings: $warnings"
    local heading
    for heading in NAME SYNOPSIS DESCRIPTION "KEYS AND MOUSE BUTTONS" DISPLAY SIGNALS "EXIT STATUS"; do
        grep -qx "$heading" <<<"$page" || fail "the man page has no section $heading"
    done

    # The installed binary links and runs: with no display it says so in one line, status 1,
    # and an argument changes nothing of that.
    local plain with_argument status
    plain=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$prefix/bin/displaytest" 2>&1) && status=0 || status=$?
    [[ $status -eq 1 ]] || fail "with no display the installed binary ended with status $status"
    [[ "$plain" == "displaytest: cannot open the display: "* && $(wc -l <<<"$plain") -eq 1 ]] \
        || fail "with no display the installed binary said: $plain"
    with_argument=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$prefix/bin/displaytest" --help 2>&1) || true
    [[ "$with_argument" == "$plain" ]] || fail "--help changed what the binary says: $with_argument"
}

case "$mode" in
    install)
        "$tool" --install "$build" --prefix "$work/prefix" >/dev/null
        check_tree "$work/prefix"
        ;;
    deb)
        "$tool" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
            || { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
        debs=("$work"/out/*.deb)
        [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made ${#debs[@]} packages"; exit 1; }
        deb=${debs[0]}
        echo "package: $(basename "$deb")"

        [[ $(dpkg-deb -f "$deb" Package) == displaytest ]] || fail "the package is not named displaytest"
        [[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong architecture"
        depends=$(dpkg-deb -f "$deb" Depends)
        echo "Depends: $depends"
        grep -Eq '(^|, )libsdl2-2\.0-0 \(>= [0-9.]+\)(,|$)' <<<"$depends" \
            || fail "the package does not depend on SDL2's runtime library: $depends"
        grep -q 'libsdl2-dev' <<<"$depends" && fail "the package depends on SDL2's development files"

        # Every file the package carries, as dpkg would unpack it under /usr.
        listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)
        [[ "$listed" == "$expected_files" ]] || fail "the package's files differ:
$(diff <(echo "$expected_files") <(echo "$listed") || true)"
        dpkg-deb -x "$deb" "$work/root"
        check_tree "$work/root/usr"
        # As a software centre reads it: the metainfo together with the desktop entry it names.
        said=$(appstreamcli validate-tree --no-net --strict "$work/root" 2>&1) || fail "appstreamcli validate-tree: $said"
        ;;
    *)
        echo "check-package.sh: unknown mode '$mode'" >&2
        exit 2
        ;;
esac

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
