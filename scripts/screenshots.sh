#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of the main window under Xvfb, for a person to look at: English, Chinese, and
# English with the balloon after an out-of-bound entry (and the blocks below). Writes
# build/shots/*.png, and the Windows program applying when a Windows build is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
build=${VYRN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target window-shots vyrnsim

out="$build/shots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shoot() { # language, file, further options
    local language=$1 file=$2
    shift 2
    rm -f "$work/appConfig.xml"
    xvfb-run -a -s "-screen 0 ${screen:-1280x900}x24" \
        "$build/tools/window-shots/window-shots" --config "$work" --language "$language" --out "$out/$file" "$@"
    echo "$out/$file"
}
shoot ENG main-english.png
shoot CHS main-chinese.png
shoot ENG main-balloon.png --balloon

# Scaling and a dark theme: the window at twice the size (a HiDPI screen), and under
# Fusion with a dark palette, once with the keyboard focus on Export to show it can be seen.
QT_SCALE_FACTOR=2 shoot ENG main-scaled-2x.png
QT_SCALE_FACTOR=2 shoot CHS main-chinese-scaled-2x.png
shoot ENG main-dark.png --dark --focus-export
shoot CHS main-chinese-dark.png --dark

# The live window with a person walking in (a simulated module), in both languages.
shoot ENG live-english.png --live 16
shoot CHS live-chinese.png --live 16
# Working in it: gate 3's marker held two rows up, the rows it snaps to and its tooltip.
shoot ENG live-drag-english.png --live 16 --drag 3
shoot CHS live-drag-chinese.png --live 16 --drag 3
# A recording of a person walking in and out played again, gate 1's threshold halved and
# the delay cut to 2 s: where presence would have been, below what the module said.
shoot ENG replay-english.png --replay

# The station window over a fixture of simulated modules: PASS, FAIL, no answer and one
# module still being written; both languages, twice the size, and the dark theme.
shoot ENG station-english.png --station
shoot CHS station-chinese.png --station
screen=1800x1400 QT_SCALE_FACTOR=2 shoot ENG station-scaled-2x.png --station
screen=1800x1400 QT_SCALE_FACTOR=2 shoot CHS station-chinese-scaled-2x.png --station
shoot ENG station-dark.png --station --dark

# vyrntool.exe under Wine on the windows platform, after Connect and Apply on a simulated
# module: needs the Windows build with an SDK (scripts/test-windows.sh).
win=${VYRN_WINDOWS_BUILD_DIR:-build-win}
if compgen -G "$win/package/vyrntool-*-windows-x64/vyrntool.exe" >/dev/null; then
    VYRN_BUILD_DIR=$build bash scripts/windows-window.sh "$out/windows-apply.png"
else
    echo "windows-apply.png skipped: no packaged vyrntool.exe in $win (VYRN_WINDOWS_SDK=... bash scripts/test-windows.sh)"
fi
