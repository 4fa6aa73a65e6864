#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows part of the test command: cross-builds the Qt-free libraries, vyrnctl.exe and
# their tests for x86_64-w64-mingw32 (build-win), then runs them under Wine in a private
# prefix: the unit tests and the Win32 seams' tests (the serial ones against a vyrnsim on
# COM20), then vyrnctl.exe against simulators on COM21 and up (the Linux build's
# tools_vyrnctl_wine_test). Tests only real Windows can decide (label windows-only) are
# left out. Needs the Linux build (VYRN_BUILD_DIR, default build) for vyrnsim and that test.
#   --build-only  only the libraries it needs and the cross build (test.sh runs it while the
#                 Linux tests run)
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
case "${1:-}" in
    "") ;;
    --build-only) build_only=true ;;
    *) echo "usage: scripts/test-windows.sh [--build-only]" >&2; exit 2 ;;
esac

started=$(date +%s)
jobs=$(nproc)
build=${VYRN_BUILD_DIR:-build}
win=${VYRN_WINDOWS_BUILD_DIR:-build-win}
# Relative to the checkout, or absolute.
[[ $win == /* ]] || win=$PWD/$win
export VYRN_WINDOWS_DEPS=${VYRN_WINDOWS_DEPS:-$PWD/build-win-deps}
if [[ -n ${VYRN_WINDOWS_SDK:-} ]]; then
    VYRN_WINDOWS_SDK=$(cd "$VYRN_WINDOWS_SDK" && pwd)
    export VYRN_WINDOWS_SDK
fi

echo "== windows: libraries Debian does not package for mingw-w64 ($VYRN_WINDOWS_DEPS)"
bash scripts/windows-deps.sh "$VYRN_WINDOWS_DEPS"
echo "== windows: build ($win)"
# The preset leaves out debugging sections: with mingw they cost a third of every compile
# and make the objects the links read some twenty times larger; the package strips them.
cmake --preset windows -B "$win" >/dev/null
cmake --build "$win" -j"$jobs"
$build_only && exit 0
if [[ -z ${VYRN_WINDOWS_SDK:-} ]]; then
    echo "== windows: no Windows SDK (VYRN_WINDOWS_SDK): vyrntool.exe and the window's tests are skipped"
else
    # The window's programs load the Qt DLLs from the SDK.
    export WINEPATH="Z:${VYRN_WINDOWS_SDK//\//\\}\\qt6\\bin"
fi

# A prefix of our own; wineserver's own output (megabytes when a simulator's terminal
# closes under it) goes nowhere.
export WINEPREFIX=$win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
links=$win/com-links
mkdir -p "$WINEPREFIX" "$links"
wineserver -k 2>/dev/null || true
wine cmd /c exit </dev/null >/dev/null 2>&1
# COM20 to COM28 lead to links that the tests point at their simulators; the registry
# values make the ports known to the port list, after a restart of the wineserver.
for n in $(seq 20 28); do
    ln -sfn "$links/com$n" "$WINEPREFIX/dosdevices/com$n"
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$links/com$n" /f </dev/null >/dev/null 2>&1
done
# COM29 is a second name of COM20's simulator that the system does not list, as a port
# whose driver registers no COM name.
ln -sfn "$links/com20" "$WINEPREFIX/dosdevices/com29"
# Wine passes no QT_* variable from here: the offscreen platform's font folder goes into
# the prefix's environment (the platform itself is chosen by the tests' main).
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\dejavu' /f </dev/null >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -p 2>/dev/null
# Started once with every stream closed, or each test waits for a lingering wineserver.
wine cmd /c exit </dev/null >/dev/null 2>&1

simulator=
cleanup() { [[ -n $simulator ]] && kill "$simulator" 2>/dev/null; wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
"$build/tools/vyrnsim/vyrnsim" --link "$links/com20" >/dev/null 2>&1 &
simulator=$!
for _ in $(seq 100); do [[ -e $links/com20 ]] && break; sleep 0.05; done

echo "== windows: tests under Wine ($win)"
# Now and then Wine fails to start one of many programs started at once (exit 1 within
# milliseconds, before the program's first line): such a test runs once more. One that
# fails in its own code fails both times.
VYRN_TEST_COM_PORT=COM20 VYRN_TEST_UNLISTED_COM_PORT=COM29 ctest --test-dir "$win" -j"$jobs" -LE windows-only \
    --output-on-failure --repeat until-pass:2
kill "$simulator" 2>/dev/null; wait "$simulator" 2>/dev/null || true
simulator=

echo "== windows: vyrnctl.exe against the simulator ($build, label windows)"
cmake --build "$build" --target tools_vyrnctl_wine_test >/dev/null
# With Qt, every program of the build lands in its top folder (Qt's set-up on Windows).
vyrnctl=$win/tools/vyrnctl/vyrnctl.exe
[[ -f $vyrnctl ]] || vyrnctl=$win/vyrnctl.exe
probe=$win/tests/windows/windows_running_probe.exe
[[ -f $probe ]] || probe=$win/windows_running_probe.exe
# The installer's request to close reaches every copy in the session: that test runs alone.
export VYRN_WINE=$(command -v wine) VYRN_WINE_VYRNCTL=$vyrnctl VYRN_WINE_COM_LINKS=$links VYRN_WINE_PROBE=$probe
ctest --test-dir "$build" -j"$jobs" -L windows -E AsksItToClose --output-on-failure
ctest --test-dir "$build" -L windows -R AsksItToClose --output-on-failure
if [[ -n ${VYRN_WINDOWS_SDK:-} ]]; then
    echo "== windows: the zip and the installer, signed, installed and uninstalled under Wine"
    wineserver -k 2>/dev/null || true
    # A throwaway code-signing certificate, made for this run only.
    signing=$win/signing
    rm -rf "$signing"
    mkdir -p "$signing"
    openssl rand -hex 16 >"$signing/password"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=VyrnTool test signing" \
        -addext extendedKeyUsage=codeSigning -keyout "$signing/key.pem" -out "$signing/cert.pem" 2>/dev/null
    openssl pkcs12 -export -inkey "$signing/key.pem" -in "$signing/cert.pem" -out "$signing/test.pfx" \
        -passout "file:$signing/password"
    VYRN_WINDOWS_BUILD_DIR=$win VYRN_SIGN_PFX=$signing/test.pfx VYRN_SIGN_PASSWORD_FILE=$signing/password \
        VYRN_SIGN_CA=$signing/cert.pem bash scripts/package-windows.sh --install-check
    for signed in "$win"/package/vyrntool-*-windows-x64/vyrn{tool,ctl}.exe "$win"/vyrntool-*-windows-x64-setup.exe; do
        osslsigncode verify -CAfile "$signing/cert.pem" -in "$signed" >/dev/null \
            || { echo "windows: $signed carries no good signature" >&2; exit 1; }
    done
    echo "signatures: the programs and the installer verified"
    echo "== windows: vyrntool.exe on the windows platform, driven with the mouse, applies"
    VYRN_WINDOWS_BUILD_DIR=$win bash scripts/windows-window.sh "$win/shots/windows-apply.png"
fi
echo "== windows: done in $(($(date +%s) - started)) s"
