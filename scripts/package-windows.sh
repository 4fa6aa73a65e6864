#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows package, from the Windows build (VYRN_WINDOWS_BUILD_DIR, default build-win,
# relative to the checkout or absolute; with the window: needs VYRN_WINDOWS_SDK): a zip and
# an NSIS installer in that folder, both holding vyrntool.exe, vyrnctl.exe, the Qt DLLs and
# plugins the window loads (found by following each file's imports: Debian has no
# windeployqt for mingw), Qt's Chinese texts, a README and the licence texts.
#   VYRN_SIGN_PFX=FILE  sign the programs, the uninstaller and the installer with the
#                       certificate and key in FILE (PKCS#12; osslsigncode), its password
#                       read from the file VYRN_SIGN_PASSWORD_FILE (none when unset);
#                       VYRN_SIGN_TIMESTAMP_URL, when set, names a timestamp server
#   --install-check  then installs it silently under Wine, per user and for all users,
#                    runs the installed vyrnctl.exe --version, uninstalls and checks that
#                    nothing it installed is left (in a Wine prefix of its own)
set -euo pipefail
cd "$(dirname "$0")/.."

install_check=false
case "${1:-}" in
    "") ;;
    --install-check) install_check=true ;;
    *) echo "usage: scripts/package-windows.sh [--install-check]" >&2; exit 2 ;;
esac
[[ -n ${VYRN_WINDOWS_SDK:-} ]] || { echo "package-windows: VYRN_WINDOWS_SDK names no Windows SDK" >&2; exit 1; }
sdk=$(cd "$VYRN_WINDOWS_SDK" && pwd)
export VYRN_WINDOWS_SDK=$sdk
win=${VYRN_WINDOWS_BUILD_DIR:-build-win}
# Relative to the checkout, or absolute.
[[ $win == /* ]] || win=$PWD/$win
export VYRN_WINDOWS_DEPS=${VYRN_WINDOWS_DEPS:-$PWD/build-win-deps}

bash scripts/windows-deps.sh "$VYRN_WINDOWS_DEPS" >/dev/null
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64-posix.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$win" --target vyrntool vyrnctl
version=$(dpkg-parsechangelog -S Version | sed 's/[-+~].*//')
name=vyrntool-$version-windows-x64
stage=$win/package/$name
rm -rf "$win/package"
mkdir -p "$stage"

# Authenticode signing, when a certificate is given: each file in place.
sign=()
if [[ -n ${VYRN_SIGN_PFX:-} ]]; then
    [[ -f $VYRN_SIGN_PFX ]] || { echo "package-windows: VYRN_SIGN_PFX names no file: $VYRN_SIGN_PFX" >&2; exit 1; }
    command -v osslsigncode >/dev/null || { echo "package-windows: signing needs osslsigncode (scripts/setup.sh --test)" >&2; exit 1; }
    sign=(osslsigncode sign -pkcs12 "$(cd "$(dirname "$VYRN_SIGN_PFX")" && pwd)/$(basename "$VYRN_SIGN_PFX")"
          -h sha256 -n "VyrnM1 Configuration Tool")
    [[ -n ${VYRN_SIGN_PASSWORD_FILE:-} ]] && sign+=(-readpass "$(cd "$(dirname "$VYRN_SIGN_PASSWORD_FILE")" && pwd)/$(basename "$VYRN_SIGN_PASSWORD_FILE")")
    [[ -n ${VYRN_SIGN_TIMESTAMP_URL:-} ]] && sign+=(-ts "$VYRN_SIGN_TIMESTAMP_URL")
fi
sign_file() {
    ((${#sign[@]})) || return 0
    "${sign[@]}" -in "$1" -out "$1.signed" >/dev/null
    mv "$1.signed" "$1"
}

# The programs, stripped of their debugging sections (RelWithDebInfo keeps them).
for program in vyrntool vyrnctl; do
    exe=$win/$program.exe
    [[ -f $exe ]] || exe=$(find "$win" -name "$program.exe" -not -path "*/package/*" | head -1)
    x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$exe"
    sign_file "$stage/$program.exe"
done
# The plugins the window loads: its platform and its style.
mkdir -p "$stage/plugins/platforms" "$stage/plugins/styles" "$stage/translations"
cp "$sdk/qt6/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
cp "$sdk/qt6/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"
# Every DLL these import from the SDK, and what those import in turn; the rest are Windows'.
pending=("$stage"/*.exe "$stage"/plugins/*/*.dll)
while ((${#pending[@]})); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        if [[ -f $sdk/qt6/bin/$dll && ! -f $stage/$dll ]]; then
            cp "$sdk/qt6/bin/$dll" "$stage/$dll"
            pending+=("$stage/$dll")
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print $3}')
done
# Qt looks for its plugins and texts beside the program, not in the SDK's folders.
printf '[Paths]\r\nPrefix=.\r\nPlugins=plugins\r\nTranslations=translations\r\n' >"$stage/qt.conf"
# Qt's own texts (the file dialog's buttons) in Chinese; the tool's are built into it.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
sed 's/$/\r/' dist/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
# What the libraries in the package are used under: Qt's LGPL-3.0 and the GPL-3.0 it builds
# on, pugixml's MIT licence, and those linked into the programs (libsodium, zlib,
# libmosquitto, libpq) and carried by vyrnctl's report page (Chart.js), with the copyright
# notices Debian keeps for each.
mkdir -p "$stage/licenses"
for text in "LGPL-3:Qt-LGPL-3.0.txt" "GPL-3:Qt-GPL-3.0.txt"; do
    sed 's/$/\r/' "/usr/share/common-licenses/${text%%:*}" >"$stage/licenses/${text#*:}"
done
sed 's/$/\r/' /usr/share/doc/libqt6core6/copyright >"$stage/licenses/Qt-copyright.txt"
sed 's/$/\r/' /usr/share/doc/libpugixml-dev/copyright >"$stage/licenses/pugixml-MIT.txt"
for text in "libsodium23:libsodium-ISC.txt" "zlib1g:zlib.txt" "libmosquitto1:mosquitto-EPL-2.0-EDL-1.0.txt" \
            "libpq5:libpq-PostgreSQL.txt"; do
    sed 's/$/\r/' "/usr/share/doc/${text%%:*}/copyright" >"$stage/licenses/${text#*:}"
done
sed 's/$/\r/' resources/chartjs/LICENSE.md >"$stage/licenses/Chart.js-MIT.txt"

zip_file=$win/$name.zip
rm -f "$zip_file"
(cd "$win/package" && zip -q -r -X "$zip_file" "$name")
echo "== built $zip_file"

# The installer: one line per file, to install and to remove again.
lists=$win/package/nsis
mkdir -p "$lists"
: >"$lists/files.nsh"
: >"$lists/unfiles.nsh"
dirs=()
while IFS= read -r rel; do
    winrel=${rel//\//\\}
    dir=$(dirname "$rel")
    if [[ $dir != . ]]; then
        printf 'SetOutPath "$INSTDIR\\%s"\n' "${dir//\//\\}" >>"$lists/files.nsh"
        dirs+=("$dir")
    else
        printf 'SetOutPath "$INSTDIR"\n' >>"$lists/files.nsh"
    fi
    printf 'File "%s"\n' "$stage/$rel" >>"$lists/files.nsh"
    printf 'Delete "$INSTDIR\\%s"\n' "$winrel" >>"$lists/unfiles.nsh"
done < <(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
printf 'SetOutPath "$INSTDIR"\n' >>"$lists/files.nsh"
# Folders deepest first, and only when empty.
while IFS= read -r dir; do
    [[ -n $dir ]] && printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}" >>"$lists/unfiles.nsh"
done < <(for d in "${dirs[@]}"; do echo "$d"; [[ $d == */* ]] && dirname "$d"; done | sort -u -r)
setup=$win/$name-setup.exe
nsis=(-DVERSION="$version" -DOUTFILE="$setup" -DFILES="$lists/files.nsh" -DUNFILES="$lists/unfiles.nsh"
      -DICON="$win/generated/vyrntool.ico")
url=$(sed -n 's/^set(VYRN_HOMEPAGE_URL "\(.*\)")$/\1/p' dist/addresses.cmake)
[[ -n $url ]] && nsis+=(-DURL="$url")
# The uninstaller is written while the installer is made: signed then, by this script.
if ((${#sign[@]})); then
    { printf '#!/bin/sh\n'; printf '%q ' "${sign[@]}"; printf -- '-in "$1" -out "$1.signed" >/dev/null && mv "$1.signed" "$1"\n'; } >"$lists/sign-one.sh"
    nsis+=(-DSIGN="bash $lists/sign-one.sh")
fi
makensis -V2 "${nsis[@]}" dist/windows/vyrntool.nsi
sign_file "$setup"
echo "== built $setup"

$install_check || exit 0

echo "== install check under Wine"
export WINEPREFIX=$win/wine-install WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wine cmd /c exit </dev/null >/dev/null 2>&1
# No persistent wineserver here: `wineserver -w` waits for the installer's and the
# uninstaller's processes (the uninstaller runs a copy of itself) by waiting for it to end.
trap 'wineserver -k 2>/dev/null || true' EXIT
unix() { winepath -u "$1" 2>/dev/null; }
winvar() { wine cmd /c "echo %$1%" </dev/null 2>/dev/null | tr -d '\r'; }
# Windows' Temp is left out: the uninstaller runs from a copy there, which Windows removes
# at the next start.
userenv='HKCU\Environment' machineenv='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
pathvalue() { wine reg query "$1" /v Path </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
# The Uninstall keys' entries: an empty Uninstall key itself, which Windows keeps (and Wine
# makes at the first per-user install), is nobody's leftover.
uninstall_entries() { wine reg query "$1" /s </dev/null 2>/dev/null | tr -d '\r' | grep -v -x -F -e "${1/HKCU/HKEY_CURRENT_USER}" -e "${1/HKLM/HKEY_LOCAL_MACHINE}" -e '    (Default)    REG_SZ    ' -e '' || true; }
snapshot() { (cd "$WINEPREFIX/drive_c" && find . -path ./users/*/Temp -prune -o -print | sort); uninstall_entries 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'; uninstall_entries 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; wine reg query 'HKCU\Software\QtProject' /s </dev/null 2>/dev/null | tr -d '\r'; echo "user PATH: $(pathvalue "$userenv")"; echo "machine PATH: $(pathvalue "$machineenv")"; }
fail() { echo "install check: $*" >&2; exit 1; }

# MODE FOLDER MENU DEFAULT [installer options]: with DEFAULT set, installs with /D=FOLDER
# and then upgrades without /D, which must stay in FOLDER and leave DEFAULT alone.
check_mode() {
    local mode=$1 folder=$2 menu=$3 default=$4
    shift 4
    local before after where=()
    [[ -n $default ]] && where=("/D=$folder")
    before=$(snapshot)
    wine "$setup" /S "$@" "${where[@]}" </dev/null >/dev/null 2>&1 || fail "$mode: the installer failed"
    wineserver -w
    local dir
    dir=$(unix "$folder")
    [[ -f $dir/vyrntool.exe && -f $dir/uninstall.exe && -f $dir/plugins/platforms/qwindows.dll ]] \
        || fail "$mode: the programs are not in $folder"
    for text in LICENSE.txt licenses/Qt-LGPL-3.0.txt licenses/Qt-GPL-3.0.txt licenses/pugixml-MIT.txt \
                licenses/libsodium-ISC.txt licenses/zlib.txt licenses/mosquitto-EPL-2.0-EDL-1.0.txt \
                licenses/libpq-PostgreSQL.txt licenses/Chart.js-MIT.txt; do
        [[ -s $dir/$text ]] || fail "$mode: no $text in $folder"
    done
    [[ -f "$(unix "$menu")/VyrnM1 Configuration Tool.lnk" ]] || fail "$mode: no Start-menu entry in $menu"
    # vyrnctl on the PATH: the machine's for all users, the user's only when asked (/PATH).
    local env=$userenv want=false onpath=false
    [[ " $* " == *" /ALLUSERS "* ]] && { env=$machineenv; want=true; }
    [[ " $* " == *" /PATH "* ]] && want=true
    [[ ";$(pathvalue "$env");" == *";$folder;"* ]] && onpath=true
    [[ $onpath == "$want" ]] || fail "$mode: the folder on the PATH: $onpath, not $want ($(pathvalue "$env"))"
    if [[ -n ${VYRN_SIGN_CA:-} ]]; then
        osslsigncode verify -CAfile "$VYRN_SIGN_CA" -in "$dir/uninstall.exe" >/dev/null 2>&1 \
            || fail "$mode: the installed uninstall.exe is not signed"
    fi
    if [[ -n $default ]]; then
        wine "$setup" /S "$@" </dev/null >/dev/null 2>&1 || fail "$mode: the upgrade failed"
        wineserver -w
        [[ ! -e $(unix "$default") ]] || fail "$mode: the upgrade went to $default, not to $folder of the first install"
        [[ -f $dir/vyrntool.exe ]] || fail "$mode: the upgrade left no programs in $folder"
    fi
    local said
    said=$(wine "$dir/vyrnctl.exe" --version </dev/null 2>/dev/null | tr -d '\r')
    [[ $said == "vyrnctl $version"* ]] || fail "$mode: the installed vyrnctl.exe --version said: $said"
    wine "$dir/uninstall.exe" /S "$@" </dev/null >/dev/null 2>&1 || fail "$mode: the uninstaller failed"
    wineserver -w
    after=$(snapshot)
    if [[ $before != "$after" ]]; then
        diff <(echo "$before") <(echo "$after") >&2 || true
        fail "$mode: the uninstall left something behind"
    fi
    echo "$mode: installed in $folder${default:+ (/D, then upgraded without it)}$($want && echo ", vyrnctl on the PATH"), vyrnctl.exe --version: $said; uninstalled, nothing left"
}

# The window open in FOLDER: a silent upgrade or uninstall without /CLOSE changes nothing
# and ends with status 2; with /CLOSE the window closes and the upgrade goes on.
probe=$win/package/running-probe.exe
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -DUNICODE -D_UNICODE -I. tests/windows/RunningProbe.cpp -o "$probe"
tool= xserver=
trap 'for p in $tool $xserver; do kill "$p" 2>/dev/null || true; done; wineserver -k 2>/dev/null || true' EXIT
start_window() {
    # On the windows platform: the package has no other, and a missing one stops the
    # program at a message box that holds its running mark for ever.
    wine "$1/vyrntool.exe" </dev/null >/dev/null 2>&1 &
    tool=$!
    for _ in $(seq 300); do wine "$probe" </dev/null >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "the installed vyrntool.exe never ran"
}
window_gone() {
    timeout 30 tail --pid="$tool" -f /dev/null || fail "$1: the window was not closed"
    ! wine "$probe" </dev/null >/dev/null 2>&1 || fail "$1: a copy still runs"
}
check_running() {
    local folder=$1 before after status dir
    dir=$(unix "$folder")
    # Wine draws even Qt's hidden message window through its X11 driver: a server of our own.
    Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$win/package/display" >/dev/null 2>&1 &
    xserver=$!
    for _ in $(seq 100); do [[ -s $win/package/display ]] && break; sleep 0.05; done
    export DISPLAY=:$(cat "$win/package/display")
    before=$(snapshot)
    wine "$setup" /S </dev/null >/dev/null 2>&1 || fail "window open: the installer failed"
    wineserver -w
    start_window "$dir"
    status=0
    wine "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
    [[ $status -eq 2 ]] || fail "window open: a silent upgrade ended with $status, not 2"
    # _?= keeps the uninstaller in its folder, so its own status is the one returned.
    status=0
    wine "$dir/uninstall.exe" /S "_?=$folder" </dev/null >/dev/null 2>&1 || status=$?
    [[ $status -eq 2 && -f $dir/vyrntool.exe ]] || fail "window open: a silent uninstall ended with $status, not 2, or removed files"
    # /CLOSE: the window closes as a user closes it, and the upgrade goes on.
    status=0
    wine "$setup" /S /CLOSE </dev/null >/dev/null 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "window open: a silent upgrade with /CLOSE ended with $status"
    window_gone "a silent upgrade with /CLOSE"
    wineserver -w
    wine "$dir/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "window closed: the uninstall failed"
    wineserver -w
    # The user's own settings stay, as the uninstaller says; nothing else does.
    after=$(snapshot | grep -v '^\./users/[^/]*/AppData/Roaming/vyrntool')
    before=$(echo "$before" | grep -v '^\./users/[^/]*/AppData/Roaming/vyrntool')
    if [[ $before != "$after" ]]; then
        diff <(echo "$before") <(echo "$after") >&2 || true
        fail "window open: the uninstall left something behind"
    fi
    kill "$xserver" 2>/dev/null || true
    xserver=
    echo "window open: a silent upgrade and a silent uninstall refused (2), nothing changed; /CLOSE closed the window and upgraded"
}
# What a Windows PC has from the start and a new Wine prefix lacks.
mkdir -p "$(unix "$(winvar LOCALAPPDATA)")/Programs"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f </dev/null >/dev/null 2>&1
peruser="$(winvar LOCALAPPDATA)\\Programs\\VyrnTool"
allusers="$(winvar ProgramW6432)\\VyrnTool"
check_mode "per user" "$peruser" "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" ""
check_mode "per user" 'C:\VyrnTool-chosen' "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" "$peruser" /PATH
check_mode "all users" "$allusers" "$(winvar ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs" "" /ALLUSERS
check_mode "all users" 'C:\VyrnTool-all' "$(winvar ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs" "$allusers" /ALLUSERS
check_running "$peruser"
