#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# vyrntool.exe as a Windows user meets it: a portable copy of the packaged program, under
# Wine on the `windows` platform, in an X server of its own with a window manager. The port
# COM29 is typed into the port box, Connect and Apply are clicked with the mouse, and the
# simulated module behind COM29 must take the 18 writes and the success box must show. A
# picture of that box over the window goes to OUT (default $win/shots/windows-apply.png).
# Needs the packaged copy and the Wine prefix that scripts/test-windows.sh makes with an SDK.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VYRN_BUILD_DIR:-build}
win=${VYRN_WINDOWS_BUILD_DIR:-build-win}
# Relative to the checkout, or absolute.
[[ $win == /* ]] || win=$PWD/$win
out=${1:-$win/shots/windows-apply.png}
# Where the controls are in the window, in pixels from its top left corner (below the title,
# the menu bar first), with Wine's default fonts at 96 dpi.
port_box=(110 48) connect=(462 48) apply=(464 480)

if [[ ${1:-} == --inner ]]; then
    work=$2 out=$3
    openbox >/dev/null 2>&1 &
    (cd "$work/app" && exec wine vyrntool.exe -platform windows >"$work/tool.out" 2>&1) &
    tool=$!
    window=$(timeout 120 xdotool search --sync --name '^VyrnM1 Configuration Tool' | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove --window "$window" "${port_box[@]}" click 1
    xdotool key ctrl+a
    xdotool type --delay 20 COM29
    # The window connects before it takes the next click: Apply follows Connect at once.
    xdotool mousemove --window "$window" "${connect[@]}" click 1
    xdotool mousemove --window "$window" "${apply[@]}" click 1
    for _ in $(seq 1200); do
        [[ $(wc -l <"$work/writes.log" 2>/dev/null || echo 0) -ge 18 ]] && break
        sleep 0.1
    done
    box=$(timeout 60 xdotool search --sync --name '^Note$' | head -1) || true
    import -window root "$out"
    writes=$(wc -l <"$work/writes.log" 2>/dev/null || echo 0)
    [[ -n $box ]] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
    xdotool windowclose "$window" 2>/dev/null || true
    timeout 30 tail --pid="$tool" -f /dev/null || kill "$tool" 2>/dev/null || true
    if [[ $writes -ne 18 || -z $box ]]; then
        echo "vyrntool.exe: the module took $writes of 18 writes; success box shown: ${box:+yes}${box:-no}" >&2
        exit 1
    fi
    exit 0
fi

package=$(find "$win/package" -maxdepth 1 -type d -name 'vyrntool-*-windows-x64' 2>/dev/null | head -1)
if [[ -z $package || ! -f $package/vyrntool.exe ]]; then
    echo "no packaged vyrntool.exe in $win/package: run scripts/test-windows.sh with VYRN_WINDOWS_SDK" >&2
    exit 2
fi
export WINEPREFIX=${WINEPREFIX:-$win/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d $WINEPREFIX/dosdevices ]] || { echo "no Wine prefix in $WINEPREFIX: run scripts/test-windows.sh" >&2; exit 2; }
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

work=$(mktemp -d)
simulator=
cleanup() {
    [[ -n $simulator ]] && kill "$simulator" 2>/dev/null
    rm -f "$WINEPREFIX/dosdevices/com29"
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$package" "$work/app"  # portable: its appConfig.xml lands beside it, not in the build
"$build/tools/vyrnsim/vyrnsim" --link "$work/com29" --log "$work/writes.log" >/dev/null 2>&1 &
simulator=$!
for _ in $(seq 100); do [[ -e $work/com29 ]] && break; sleep 0.05; done
ln -sfn "$work/com29" "$WINEPREFIX/dosdevices/com29"

xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$work" "$out"
[[ -f $work/app/appConfig.xml ]] || { echo "vyrntool.exe kept no appConfig.xml beside itself" >&2; exit 1; }
echo "vyrntool.exe connected on COM29 and applied 18 writes: $out"
