#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Windows SDK the window's cross build needs, from Debian 12's own source
# packages: Qt 6.4.2 (qtbase: Core, Gui, Widgets, Test; the windows and offscreen platforms)
# and pugixml 1.13, for x86_64-w64-mingw32 with posix threads. About an hour on two cores.
#
#   scripts/windows-sdk.sh [OUT_DIR]
#
# OUT_DIR defaults to $VYRN_WINDOWS_SDK, else ~/.cache/vyrntool/windows-sdk. A finished SDK
# is left alone (delete the folder to build it again). Point the build at it with
# VYRN_WINDOWS_SDK=OUT_DIR. The system's package sources are not touched: the source packages
# come through a private list on the machine's own mirror.
set -euo pipefail
# shellcheck source=scripts/debian-sources.sh
source "$(cd "$(dirname "$0")" && pwd)/debian-sources.sh"

out=${1:-${VYRN_WINDOWS_SDK:-${XDG_CACHE_HOME:-$HOME/.cache}/vyrntool/windows-sdk}}
if [[ -f "$out/.complete" ]]; then
    echo "Windows SDK already built in $out"
    exit 0
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vyrn-windows-sdk.XXXXXX")
trap 'rm -rf "$work"' EXIT

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix qt6-base-dev \
    qt6-tools-dev-tools qt6-l10n-tools cmake ninja-build xz-utils dpkg-dev >/dev/null

mkdir -p "$work/src"
debian_sources_private / "$work/apt"
aptopt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
        -o Dir::State::Lists="$work/apt/lists")
apt-get "${aptopt[@]}" update -qq
(cd "$work/src" && apt-get "${aptopt[@]}" source --download-only qt6-base=6.4.2+dfsg-10 pugixml=1.13-0.2)

tc="$out/mingw-w64-posix.cmake"
cat >"$tc" <<'EOF'
# x86_64-w64-mingw32 with posix threads (Debian's g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# The mingw tree, and this SDK's own folders when the file sits in the SDK.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_CURRENT_LIST_DIR}/qt6 ${CMAKE_CURRENT_LIST_DIR}/pugixml)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

tar -C "$work" -xzf "$work/src/pugixml_1.13.orig.tar.gz"
cmake -S "$work/pugixml-1.13" -B "$work/build-pugixml" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$out/pugixml"
cmake --build "$work/build-pugixml"
cmake --install "$work/build-pugixml"

tar -C "$work" -xJf "$work/src/qt6-base_6.4.2+dfsg.orig.tar.xz"
# Debian's source leaves out the Wintab header: the windows platform plugin goes without
# pen-tablet support, which this tool does not use.
w="$work/qtbase-everywhere-src-6.4.2/src/plugins/platforms/windows"
sed -i 's/^#if QT_CONFIG(tabletevent)/#if 0 \/\/ QT_CONFIG(tabletevent): no wintab.h/' \
    "$w/qwindowscontext.cpp" "$w/qwindowspointerhandler.cpp" "$w/qwindowspointerhandler.h"
sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION FALSE/' "$w/CMakeLists.txt" "$w/../direct2d/CMakeLists.txt"
cmake -G Ninja -S "$work/qtbase-everywhere-src-6.4.2" -B "$work/build-qt" -DCMAKE_TOOLCHAIN_FILE="$tc" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$out/qt6" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_network=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF
cmake --build "$work/build-qt" -j"$(nproc)"
cmake --install "$work/build-qt"

# The mingw runtime beside the Qt DLLs, smaller DLLs, and a Qt toolchain file that finds the
# SDK wherever the folder is moved.
rt=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
cp "$rt/libstdc++-6.dll" "$rt/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/qt6/bin/"
find "$out/qt6" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
rm -rf "$out/qt6/doc"
sed -i "s|set(__qt_initially_configured_toolchain_file \".*\")|set(__qt_initially_configured_toolchain_file \"\${CMAKE_CURRENT_LIST_DIR}/../../../../mingw-w64-posix.cmake\")|" \
    "$out/qt6/lib/cmake/Qt6/qt.toolchain.cmake"
touch "$out/.complete"
echo "Windows SDK in $out"
