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
# on, pugixml's MIT licence, with the copyright notices Debian keeps for each.
mkdir -p "$stage/licenses"
for text in "LGPL-3:Qt-LGPL-3.0.txt" "GPL-3:Qt-GPL-3.0.txt"; do
    sed 's/$/\r/' "/usr/share/common-licenses/${text%%:*}" >"$stage/licenses/${text#*:}"
done
sed 's/$/\r/' /usr/share/doc/libqt6core6/copyright >"$stage/licenses/Qt-copyright.txt"
sed 's/$/\r/' /usr/share/doc/libpugixml-dev/copyright >"$stage/licenses/pugixml-MIT.txt"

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
snapshot() { (cd "$WINEPREFIX/drive_c" && find . -path ./users/*/Temp -prune -o -print | sort); wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null | tr -d '\r'; wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null | tr -d '\r'; }
fail() { echo "install check: $*" >&2; exit 1; }

check_mode() {
    local mode=$1 folder=$2 menu=$3
    shift 3
    local before after
    before=$(snapshot)
    wine "$setup" /S "$@" </dev/null >/dev/null 2>&1 || fail "$mode: the installer failed"
    wineserver -w
    local dir
    dir=$(unix "$folder")
    [[ -f $dir/vyrntool.exe && -f $dir/uninstall.exe && -f $dir/plugins/platforms/qwindows.dll ]] \
        || fail "$mode: the programs are not in $folder"
    [[ -f "$(unix "$menu")/VyrnM1 Configuration Tool.lnk" ]] || fail "$mode: no Start-menu entry in $menu"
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
    echo "$mode: installed in $folder, vyrnctl.exe --version: $said; uninstalled, nothing left"
}
# What a Windows PC has from the start and a new Wine prefix lacks.
mkdir -p "$(unix "$(winvar LOCALAPPDATA)")/Programs"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f </dev/null >/dev/null 2>&1
check_mode "per user" "$(winvar LOCALAPPDATA)\\Programs\\VyrnTool" "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
check_mode "all users" "$(winvar ProgramW6432)\\VyrnTool" "$(winvar ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs" /ALLUSERS
