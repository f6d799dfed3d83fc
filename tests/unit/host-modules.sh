#!/usr/bin/env bash
# The program finds its X11 and Wayland hosts from its own place, loads each with every symbol
# bound (a module that lacks one of the program's is refused as it loads), and says in one line,
# status 1, what is wrong where one is missing or broken: a Wayland host that cannot be had is a
# compositor that cannot be had (the X display is still tried); the X11 host one more reason the
# display cannot be opened. Each case runs a copy of the program in a folder of its own, with
# the modules it is given there.
# Usage: host-modules.sh PROGRAM X11_MODULE WAYLAND_MODULE INSTALLED_FOLDER BUILT_FOLDER
set -euo pipefail
program=$1 x11=$2 wayland=$3 installed=$4 built=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A display number no X server has here.
display=
for number in $(seq $((5000 + RANDOM % 4000)) 9999); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] || { display=:$number; break; }
done

# A copy of the program in a fresh tree (TREE/bin), with the given modules in the given folder
# beside it. Prints the program's folder.
copy() {
    local folder modules_folder=$1
    shift
    folder=$(mktemp -d "$work/tree.XXXXXX")/bin
    mkdir "$folder"
    cp "$program" "$folder/displaytest"
    mkdir -p "$folder/$modules_folder"
    local module
    for module in "$@"; do
        cp "${module%%=*}" "$folder/$modules_folder/${module#*=}"
    done
    echo "$folder"
}

# case NAME FOLDER EXPECTED-LINE ENVIRONMENT...: the program in FOLDER says exactly that line, status 1.
case_() {
    local name=$1 folder=$2 expected=$3
    shift 3
    local said status
    said=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR "$@" "$folder/displaytest" 2>&1) \
        && status=0 || status=$?
    [[ $status -eq 1 ]] || fail "$name: status $status, it said: $said"
    # shellcheck disable=SC2053
    [[ "$said" == $expected ]] || fail "$name: it said \"$said\" where \"$expected\" was expected"
}

none=$work/none
both=$(copy "$built" "$x11=x11.so" "$wayland=wayland.so")
case_ "both load: Wayland" "$both" "displaytest: cannot open the display: WAYLAND_DISPLAY=$none: nothing answers there" \
    WAYLAND_DISPLAY="$none"
case_ "both load: X11" "$both" \
    "displaytest: cannot open the display: XDG_RUNTIME_DIR=$none: no such file or directory; no X server answers at DISPLAY=$display" \
    XDG_RUNTIME_DIR="$none" DISPLAY="$display"
# Where an install puts them, and through a link to the program from elsewhere.
placed=$(copy "$installed" "$x11=x11.so" "$wayland=wayland.so")
mkdir "$work/elsewhere"
ln -s "$placed/displaytest" "$work/elsewhere/displaytest"
case_ "installed, through a link" "$work/elsewhere" \
    "displaytest: cannot open the display: WAYLAND_DISPLAY=$none: nothing answers there; no X server answers at DISPLAY=$display" \
    WAYLAND_DISPLAY="$none" DISPLAY="$display"

alone=$(copy "$built")
case_ "no X11 host" "$alone" \
    "displaytest: cannot open the display: XDG_RUNTIME_DIR=$none: no such file or directory; the X11 host cannot be loaded: there is no $alone/$installed/x11.so" \
    XDG_RUNTIME_DIR="$none" DISPLAY="$display"
case_ "no Wayland host, no X display" "$alone" \
    "displaytest: cannot open the display: the Wayland host cannot be loaded: there is no $alone/$installed/wayland.so" \
    WAYLAND_DISPLAY="$none"
x11_only=$(copy "$built" "$x11=x11.so")
case_ "no Wayland host, then the X display" "$x11_only" \
    "displaytest: cannot open the display: the Wayland host cannot be loaded: there is no $x11_only/$installed/wayland.so; no X server answers at DISPLAY=$display" \
    WAYLAND_DISPLAY="$none" DISPLAY="$display"

printf 'not a library\n' >"$work/text"
broken=$(copy "$built" "$work/text=wayland.so" "$x11=x11.so")
case_ "a broken module" "$broken" \
    "displaytest: cannot open the display: the Wayland host cannot be loaded: $broken/$built/wayland.so: *; no X server answers at DISPLAY=$display" \
    WAYLAND_DISPLAY="$none" DISPLAY="$display"
# A library that loads but is no host: the X11 module in the Wayland host's place would be one,
# so the C library's maths stands in.
maths=$(ldd "$program" | awk '$1 ~ /^libm\.so/ { print $3 }')
other=$(copy "$built" "$maths=wayland.so")
case_ "a library that is no host" "$other" \
    "displaytest: cannot open the display: the Wayland host cannot be loaded: $other/$built/wayland.so is not a host module of this program" \
    WAYLAND_DISPLAY="$none"

[[ $failures -eq 0 ]] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "every case passed"
