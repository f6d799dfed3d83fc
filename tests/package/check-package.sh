#!/usr/bin/env bash
# Checks what reaches a user's machine: the files `cmake --install` puts under a prefix, or
# the Debian package CPack makes of them, unpacked into a temporary root; or that package as
# Debian's own checkers see it (lint: lintian and hardening-check, skipped with status 77 when
# they are not installed), built under the strictest umask; or that the package is the same
# bytes built under umask 077 and 022 (umask).
# Usage: check-package.sh install BUILD_DIR CMAKE
#        check-package.sh deb BUILD_DIR CPACK
#        check-package.sh lint BUILD_DIR CPACK CXX
#        check-package.sh umask BUILD_DIR CPACK
set -euo pipefail

mode=$1 build=$2 tool=$3
source "$(dirname "$0")/checks.sh"

app_id=org.displaytest.displaytest
# The desktops' hosts, loaded by the program from the folder the build was configured with.
module_folder=$(sed -n 's/^DISPLAYTEST_HOST_MODULE_DESTINATION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ -n "$module_folder" ]] || { echo "check-package.sh: $build/CMakeCache.txt names no module folder" >&2; exit 2; }
modules="$module_folder/wayland.so
$module_folder/x11.so"
expected_files=$(sort <<<"bin/displaytest
$modules
share/applications/$app_id.desktop
share/doc/displaytest/changelog.gz
share/doc/displaytest/copyright
share/icons/hicolor/16x16/apps/displaytest.png
share/icons/hicolor/32x32/apps/displaytest.png
share/icons/hicolor/scalable/apps/displaytest.svg
share/man/man1/displaytest.1.gz
share/metainfo/$app_id.metainfo.xml")

# A display number no X server has here.
unused_display=
for number in $(seq $((5000 + RANDOM % 4000)) 9999); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] || { unused_display=$number; break; }
done

# Debian's tools in /usr/sbin (ldconfig), which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin:/sbin

# The project has no home page yet, and AppStream 1.0 (Debian 13) warns of a metainfo without one
# (url-homepage-missing), which lintian reports as appstream-metadata-validation-failed. That one
# finding is let pass, said aloud, and no other: once there is a home page, the metainfo gets its
# <url type="homepage"> and this goes.
no_homepage=url-homepage-missing

# What appstreamcli found (its standard input), less the missing home page.
appstream_findings() {
    local said
    said=$(cat)
    grep -qE "^ *W: [^ ]+: $no_homepage\$" <<<"$said" \
        && echo "NOTE: the metainfo names no home page, as the project has none ($no_homepage)" >&2
    grep -E '^ *[EWIP]: ' <<<"$said" | grep -vE "^ *W: [^ ]+: $no_homepage\$" || true
}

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
    local module
    for module in $modules; do
        file -b "$prefix/$module" | grep -Eq '^ELF [0-9]+-bit .*shared object' \
            || fail "$module is not a shared object: $(file -b "$prefix/$module")"
    done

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
    # Every issue at every level, down to the pedantic ones.
    said=$(appstreamcli validate --no-net --strict --pedantic "$metainfo" 2>&1 || true)
    [[ -z "$(appstream_findings <<<"$said")" ]] || fail "appstreamcli validate: $said"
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
    for heading in NAME SYNOPSIS DESCRIPTION "KEYS, MOUSE BUTTONS AND TOUCH" DISPLAY SIGNALS "EXIT STATUS"; do
        grep -qx "$heading" <<<"$page" || fail "the man page has no section $heading"
    done

    check_licence "$prefix/share/doc/displaytest/copyright" "$metainfo"
    check_changelog "$prefix/share/doc/displaytest/changelog.gz"

    # The installed binary links and runs: with no display it says so in one line, status 1,
    # and an argument changes nothing of that.
    local plain with_argument status
    plain=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/displaytest" 2>&1) && status=0 || status=$?
    [[ $status -eq 1 ]] || fail "with no display the installed binary ended with status $status"
    [[ "$plain" == "displaytest: cannot open the display: "* && $(wc -l <<<"$plain") -eq 1 ]] \
        || fail "with no display the installed binary said: $plain"
    with_argument=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/displaytest" --help 2>&1) || true
    [[ "$with_argument" == "$plain" ]] || fail "--help changed what the binary says: $with_argument"
    # Each desktop's host is found where it was installed and loads, every symbol bound: the line
    # is the display's, not the module's.
    local nowhere=$work/no-compositor said
    said=$(env -u DISPLAY -u WAYLAND_SOCKET WAYLAND_DISPLAY="$nowhere" "$prefix/bin/displaytest" 2>&1) || true
    [[ "$said" == "displaytest: cannot open the display: WAYLAND_DISPLAY=$nowhere: nothing answers there" ]] \
        || fail "the installed Wayland host did not load: $said"
    said=$(env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$nowhere" DISPLAY=:"$unused_display" \
        "$prefix/bin/displaytest" 2>&1) || true
    [[ "$said" == *"; no X server answers at DISPLAY=:$unused_display" && $(wc -l <<<"$said") -eq 1 ]] \
        || fail "the installed X11 host did not load: $said"
}

# LICENSE, the machine-readable copyright file and the metainfo name one licence, in words
# that match: the copyright file's text, unindented, is LICENSE's own.
check_licence() {
    local copyright=$1 metainfo=$2
    local first_line
    first_line=$(head -n 1 "$copyright")
    [[ "$first_line" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] \
        || fail "the copyright file is not in the machine-readable format: $first_line"
    local holder
    holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
    [[ -n "$holder" ]] || fail "LICENSE has no Copyright (c) line"
    grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not say Copyright: $holder"
    grep -qxF "Files: *" "$copyright" || fail "the copyright file does not cover every file"
    local text licence
    text=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -e 's/^ \.$//' -e 's/^ //')
    licence=$(sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '1{/^$/d}')
    [[ -n "$text" && "$text" == "$licence" ]] || fail "the copyright file's Expat text is not LICENSE's:
$(diff <(echo "$licence") <(echo "$text") || true)"
    head -n 1 "$source_dir/LICENSE" | grep -qx "MIT License" || fail "LICENSE is not the MIT licence"
    grep -qF "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo does not name the MIT licence"
}

# A Debian changelog that dpkg reads, gzipped with no name or time in it so that every build
# of one CHANGELOG.md gives the same bytes.
check_changelog() {
    local changelog=$1
    local header
    header=$(od -A n -t x1 -N 10 "$changelog" | tr -d ' \n')
    # ID, deflate, no flags (so no file name), a zero time, best compression, Unix.
    [[ "$header" == 1f8b0800000000000203 ]] || fail "changelog.gz is not gzip -9n: header $header"
    zcat "$changelog" >"$work/changelog"
    if ! dpkg-parsechangelog -l "$work/changelog" >"$work/changelog-fields" 2>"$work/changelog-errors" \
        || [[ -s "$work/changelog-errors" ]]; then
        fail "dpkg-parsechangelog: $(cat "$work/changelog-errors")"
    fi
    [[ $(sed -n 's/^Source: //p' "$work/changelog-fields") == displaytest ]] || fail "the changelog is not displaytest's"
}

# The package as Debian's maintainers check one: a .deb built by CPack into its own folder
# (out, by default "out"), under the given umask (by default the caller's).
build_deb() {
    local out=$work/${1:-out} mask=${2:-$(umask)}
    (umask "$mask" && env -u SOURCE_DATE_EPOCH "$tool" -G DEB -B "$out" --config "$build/CPackConfig.cmake") \
        >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
    debs=("$out"/*.deb)
    [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made ${#debs[@]} packages"; exit 1; }
    deb=${debs[0]}
    echo "package: $(basename "$deb") (umask $mask)"
    rm -rf "$work/root"
    dpkg-deb -x "$deb" "$work/root"
}

# Every member of the package owned by root, folders 0755, the program 0755 and every other
# file 0644, as dpkg would install them for every user to read.
check_modes() {
    local deb=$1 wrong
    wrong=$(dpkg-deb -c "$deb" | awk '
        { mode = $1; owner = $2; name = $6 }
        mode ~ /^d/ { want = "drwxr-xr-x" }
        mode !~ /^d/ { want = (name == "./usr/bin/displaytest") ? "-rwxr-xr-x" : "-rw-r--r--" }
        mode != want || owner != "root/root" { print mode, owner, name, "(want " want " root/root)" }')
    [[ -z "$wrong" ]] || fail "members with the wrong mode or owner:
$wrong"
    wrong=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tv | awk '
        $1 ~ /^d/ && $1 != "drwxr-xr-x" { print } $1 !~ /^d/ && $1 != "-rw-r--r--" { print }')
    [[ -z "$wrong" ]] || fail "control members with the wrong mode:
$wrong"
    wrong=$(ar tv "$deb" | awk '$1 != "rw-r--r--" { print }')
    [[ -z "$wrong" ]] || fail "archive members with the wrong mode:
$wrong"
}

# Depends holds the package of each library the binary loads, versioned as dpkg-shlibdeps
# gives it, and nothing else: no development package and nothing written by hand.
# The installed package that owns the file at path.
package_owning() {
    local path=$1 candidate owner
    # With /usr merged a library is owned under one of its two names.
    for candidate in "$path" "/usr$path" "${path#/usr}"; do
        owner=$(dpkg-query -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1)
        [[ -n "$owner" ]] && { echo "$owner"; return 0; }
    done
    return 1
}

# Package names alone from a list of relations.
relation_names() { tr ',|' '\n\n' <<<"$1" | sed -e 's/^ *//' -e 's/[ :].*//' | sed '/^$/d' | sort -u; }

# A library the binary loads itself, by dlopen, is not among its NEEDED ones, so
# dpkg-shlibdeps cannot see it; its soname stands in the binary as a string, and its package
# must be named among the package's relations (Recommends or Suggests), or come with a package
# the binary depends on.
check_loaded_libraries() {
    local binary=$1 depends=$2 named=$3
    local needed soname path owner package brought
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    brought=$(relation_names "$named"; for package in $(relation_names "$depends"); do
        echo "$package"; relation_names "$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" 2>/dev/null)"
    done)
    # grep reads to the end (no -q), so that strings is not cut off with SIGPIPE.
    for soname in $(strings -a "$binary" | grep -E '^lib[A-Za-z0-9_+.-]+\.so\.[0-9]+$' | sort -u); do
        grep -qxF "$soname" <<<"$needed" && continue
        # awk reads to the end (no exit), so that ldconfig is not cut off with SIGPIPE.
        path=$(ldconfig -p | awk -v name="$soname" '$1 == name && !found { print $NF; found = 1 }')
        [[ -n "$path" ]] || { fail "the binary loads $soname, which is not installed here"; continue; }
        owner=$(package_owning "$path") || { fail "no installed package owns $path ($soname)"; continue; }
        grep -qxF "$owner" <<<"$brought" \
            || fail "the binary loads $soname by itself, but no relation of the package brings $owner"
    done
    return 0
}

# Every library the program or one of its modules (under the root it was unpacked in) needs.
check_depends() {
    local binary=$1 depends=$2 root=$3
    local owners=() soname path owner libraries file
    for file in "$binary" $(sed "s|^|$root/|" <<<"$modules"); do
        libraries=$(ldd "$file")
        for soname in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
            path=$(awk -v name="$soname" '$1 == name && $2 == "=>" { print $3 } $1 ~ "/" name "$" { print $1 }' \
                <<<"$libraries" | head -n 1)
            [[ -n "$path" ]] || { fail "$file needs $soname, which is not found"; continue; }
            owner=$(package_owning "$path") || { fail "no installed package owns $path ($soname)"; continue; }
            owners+=("$owner")
        done
    done
    local expected listed
    expected=$(printf '%s\n' "${owners[@]}" | sort -u)
    listed=$(tr ',' '\n' <<<"$depends" | sed -e 's/^ *//' -e 's/ .*//' | sort -u)
    [[ "$listed" == "$expected" ]] || fail "Depends does not name the packages of the libraries the binary loads:
$(diff <(echo "$expected") <(echo "$listed") || true)"
    local relation
    while read -r relation; do
        [[ "$relation" =~ ^[a-z0-9.+-]+(\ \(\>=\ [0-9][^\)]*\))?$ ]] || fail "a malformed dependency: $relation"
    done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
    # A library's symbols file gives the oldest version with every symbol the binary uses
    # (a library without one, such as the sanitizers' runtimes, may go unversioned); the C
    # library always has one, so a bare libc6 was not computed.
    grep -Eq '(^|, )libc6 \(>= [0-9][^)]*\)(,|$)' <<<"$depends" || fail "libc6 is not versioned from its symbols: $depends"
    grep -q -- '-dev\b' <<<"$depends" && fail "the package depends on development files: $depends"
    return 0
}

case "$mode" in
    install)
        "$tool" --install "$build" --prefix "$work/prefix" >/dev/null
        check_tree "$work/prefix"
        ;;
    deb)
        build_deb
        [[ $(dpkg-deb -f "$deb" Package) == displaytest ]] || fail "the package is not named displaytest"
        [[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong architecture"
        depends=$(dpkg-deb -f "$deb" Depends)
        echo "Depends: $depends"
        check_depends "$work/root/usr/bin/displaytest" "$depends" "$work/root/usr"
        recommends=$(dpkg-deb -f "$deb" Recommends)
        suggests=$(dpkg-deb -f "$deb" Suggests)
        echo "Recommends: $recommends"
        echo "Suggests: $suggests"
        # Recommends are installed by default: nothing that brings a daemon of its own, such as
        # libseat1 (seatd where no logind runs), belongs there.
        [[ -z "$recommends" ]] || fail "the package recommends $recommends, which apt installs by default"
        check_loaded_libraries "$work/root/usr/bin/displaytest" "$depends" "$recommends, $suggests"
        check_modes "$deb"

        # Every file the package carries, as dpkg would unpack it under /usr.
        listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)
        [[ "$listed" == "$expected_files" ]] || fail "the package's files differ:
$(diff <(echo "$expected_files") <(echo "$listed") || true)"
        check_tree "$work/root/usr"

        # The changelog's newest entry is this package, from its maintainer.
        for field in Version Maintainer; do
            [[ $(sed -n "s/^$field: //p" "$work/changelog-fields") == "$(dpkg-deb -f "$deb" "$field")" ]] \
                || fail "the changelog's $field is not the package's: $(grep "^$field: " "$work/changelog-fields")"
        done
        # Every file and the archive's members are dated as the changelog's entry, as
        # dpkg-buildpackage dates them, so that a rebuild of one source gives the same bytes.
        entry_time=$(date -u -d "$(sed -n 's/^Date: //p' "$work/changelog-fields")" '+%Y-%m-%d %H:%M')
        misdated=$(TZ=UTC0 dpkg-deb -c "$deb" | awk -v time="$entry_time" '$4 " " $5 != time { print $4, $5, $6 }')
        [[ -z "$misdated" ]] || fail "files not dated $entry_time, as the changelog's entry:
$misdated"
        misdated=$(TZ=UTC0 ar tv "$deb" | awk -v time="$(date -u -d "$entry_time" '+%b %e %H:%M %Y')" \
            '{ stamp = $4 " " $5 " " $6 " " $7 } stamp != time { print stamp, $8 }')
        [[ -z "$misdated" ]] || fail "archive members not dated $entry_time: $misdated"
        # A software centre shows this release, dated as the changelog dates it.
        release=$(grep -o '<release version="[^"]*" date="[^"]*"' "$work/root/usr/share/metainfo/$app_id.metainfo.xml" \
            | head -n 1)
        # Between releases the package is the newest release "+unreleased"; the metainfo names
        # releases only.
        [[ "$release" == "<release version=\"$(dpkg-deb -f "$deb" Version | sed 's/+unreleased$//')\" date=\"$(date -u -d \
            "$(sed -n 's/^Date: //p' "$work/changelog-fields")" +%F)\"" ]] \
            || fail "the metainfo's newest release is not the package's version and changelog date: $release"
        # Stripped, with no debug information and no compiler notes left in it.
        for file in bin/displaytest $modules; do
            file -b "$work/root/usr/$file" | grep -q ', stripped$' || fail "the packaged $file is not stripped"
            sections=$(readelf -S -W "$work/root/usr/$file" | grep -oE '\.(comment|debug_[a-z]+|note)( |$)' || true)
            [[ -z "$sections" ]] || fail "the packaged $file keeps the sections:" $sections
        done
        # As a software centre reads it: the metainfo together with the desktop entry it names.
        said=$(appstreamcli validate-tree --no-net --strict "$work/root" 2>&1 || true)
        [[ -z "$(appstream_findings <<<"$said")" ]] || fail "appstreamcli validate-tree: $said"
        ;;
    lint)
        for program in lintian hardening-check; do
            command -v "$program" >/dev/null || { echo "SKIP: $program is not installed (tools/deps.sh package)"; exit 77; }
        done
        # Built under the strictest umask, which must change nothing a checker sees.
        build_deb out 077
        # Every tag at every level but experimental: none is accepted without a reason here.
        lintian --pedantic --display-info --fail-on none "$deb" >"$work/lintian" 2>"$work/lintian-errors" \
            || fail "lintian could not check the package: $(cat "$work/lintian-errors")"
        tags=$(grep -E '^[EWIP]: ' "$work/lintian" || true)
        # lintian's word for what appstreamcli says, which the checks above read in full: passed
        # when its one finding is the missing home page.
        if [[ -z "$(appstreamcli validate-tree --no-net "$work/root" 2>&1 | appstream_findings)" ]]; then
            tags=$(grep -v '^W: displaytest: appstream-metadata-validation-failed' <<<"$tags" || true)
        fi
        # A module whose every call that glibc could check has a size the compiler proved safe is
        # left no checked call, and is taken for one built without _FORTIFY_SOURCE (x11.so: memcpy
        # into and pread of fixed-size objects); it is built with the program's flags. Said aloud.
        unfortified="^I: displaytest: hardening-no-fortify-functions \[usr/${module_folder//./\\.}/[a-z0-9]+\.so\]\$"
        if grep -qE "$unfortified" <<<"$tags"; then
            echo "NOTE: $(grep -E "$unfortified" <<<"$tags" | sed 's/.*\[//; s/\]$//' | tr '\n' ' ')has no call left to fortify" >&2
            tags=$(grep -vE "$unfortified" <<<"$tags" || true)
        fi
        [[ -z "$tags" ]] || fail "lintian --pedantic:
$tags"

        # No file is named by the path of the tree it was built in, not even in the debug
        # information the package leaves out: the build ID is made from it, and with it the
        # package would differ wherever the same source is built.
        for tree in "$source_dir" "$build"; do
            for file in "$build/displaytest" "$build"/host-modules/*.so; do
                # grep reads to the end (no -q), so that strings is not cut off with SIGPIPE.
                strings -a "$file" | grep -F "$tree" >/dev/null && fail "$file names files by the path $tree"
            done
        done

        binary=$work/root/usr/bin/displaytest
        # Control-flow protection marks a binary only when every object linked into it has it;
        # Debian 12's C library start files have not, so the mark cannot be there. The landing
        # pad at the start of main, in the build's unstripped binary, shows the flag was used.
        cf_option=()
        start_file=$("$4" -print-file-name=Scrt1.o 2>/dev/null || true)
        if [[ "$(dpkg --print-architecture)" == amd64 && -f "$start_file" ]] \
            && ! readelf -n "$start_file" | grep -q 'x86 feature: IBT, SHSTK'; then
            cf_option=(--nocfprotection)
            objdump -d --disassemble=main "$build/displaytest" >"$work/main.s"
            grep -A1 '<main>:$' "$work/main.s" | grep -q 'endbr64' \
                || fail "main does not start with an endbr64 landing pad: built without -fcf-protection"
        fi
        # Branch protection is arm64's; Debian 13's hardening-check asks for it everywhere, and finds
        # it in none of Debian's own amd64 programs: judged on arm64 only, as Debian builds it there.
        if [[ "$(dpkg --print-architecture)" != arm64 && "$(hardening-check --help 2>&1)" == *--nobranchprotection* ]]; then
            cf_option+=(--nobranchprotection)
        fi
        # The modules, less the fortified calls, which lintian's look above has judged.
        # shellcheck disable=SC2046
        hardening-check "${cf_option[@]}" --nofortify $(sed "s|^|$work/root/usr/|" <<<"$modules") >"$work/hardening" 2>&1 \
            || fail "hardening-check of the modules:
$(cat "$work/hardening")"
        hardening-check "${cf_option[@]}" "$binary" >"$work/hardening" 2>&1 \
            || fail "hardening-check:
$(cat "$work/hardening")"
        ;;
    umask)
        # The same bytes under a strict umask and the usual one, in both orders, so that
        # nothing left in the build tree by the first run decides the second.
        build_deb strict 077
        strict=$deb
        check_modes "$strict"
        build_deb usual 022
        usual=$deb
        build_deb strict-again 077
        for other in "$usual" "$deb"; do
            cmp -s "$strict" "$other" || fail "the package built under umask 077 differs from $(basename "$(dirname "$other")"):
$(diff <(dpkg-deb -c "$strict") <(dpkg-deb -c "$other") || true)"
        done
        ;;
    *)
        echo "check-package.sh: unknown mode '$mode'" >&2
        exit 2
        ;;
esac

finish "all checks passed"
