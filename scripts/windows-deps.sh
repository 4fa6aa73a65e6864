#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds what the Windows cross build needs and Debian does not package for mingw-w64, into
# a cache folder (default build-win-deps, or the first argument) that the toolchain file
# finds through VYRN_WINDOWS_DEPS:
#   gtest/          GoogleTest from Debian's googletest sources (/usr/src/googletest)
#   pugixml/        pugixml: the Windows SDK's copy when VYRN_WINDOWS_SDK names one, else
#                   built from Debian's pugixml source package (apt-get source, through a
#                   private source list on the machine's own mirror: the system's sources
#                   are not touched)
#   nlohmann-json/  nlohmann-json's headers in a folder of their own, so /usr/include never
#                   lands on the mingw include path
#   zlib/           zlib (its CRC-32), a static libz.a built from Debian's zlib source
#                   package the way pugixml is: a few seconds
#   mosquitto/      libmosquitto alone (no broker, no client programs, no TLS: OpenSSL would
#                   have to be built for mingw too), static, from Debian's mosquitto source
#                   package, with a CMake package file of its own
# Each part is built once; remove the folder to build again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/debian-sources.sh
source "$here/scripts/debian-sources.sh"
out=${1:-$here/build-win-deps}
mkdir -p "$out"
out=$(cd "$out" && pwd)
toolchain=$here/cmake/mingw-w64-x86_64-posix.cmake
export VYRN_WINDOWS_DEPS=$out
work=$out/work
mkdir -p "$work"

if [[ ! -f $out/gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
    echo "== windows deps: GoogleTest"
    cmake -S /usr/src/googletest -B "$work/gtest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF \
          -DCMAKE_INSTALL_PREFIX="$out/gtest" >/dev/null
    cmake --build "$work/gtest" >/dev/null
    cmake --install "$work/gtest" >/dev/null
fi

if [[ ! -f $out/pugixml/lib/cmake/pugixml/pugixml-config.cmake ]]; then
    rm -rf "$out/pugixml"
    if [[ -n ${VYRN_WINDOWS_SDK:-} && -f $VYRN_WINDOWS_SDK/pugixml/lib/libpugixml.a ]]; then
        echo "== windows deps: pugixml from $VYRN_WINDOWS_SDK"
        cp -r "$VYRN_WINDOWS_SDK/pugixml" "$out/pugixml"
        chmod -R u+w "$out/pugixml"
    else
        echo "== windows deps: pugixml from Debian's source package"
        version=$(dpkg-query -W -f='${Version}' libpugixml-dev)
        mkdir -p "$work/pugixml-src"
        debian_sources_private / "$work/apt"
        aptopt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
                -o Dir::State::Lists="$work/apt/lists")
        apt-get "${aptopt[@]}" update -qq
        (cd "$work/pugixml-src" && apt-get "${aptopt[@]}" source --download-only -qq "pugixml=$version")
        rm -rf "$work/pugixml"
        mkdir -p "$work/pugixml"
        tar -C "$work/pugixml" --strip-components=1 -xzf "$work"/pugixml-src/pugixml_*.orig.tar.gz
        cmake -S "$work/pugixml" -B "$work/pugixml-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
              -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$out/pugixml" >/dev/null
        cmake --build "$work/pugixml-build" >/dev/null
        cmake --install "$work/pugixml-build" >/dev/null
    fi
fi

if [[ ! -f $out/nlohmann-json/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ]]; then
    echo "== windows deps: nlohmann-json headers"
    rm -rf "$out/nlohmann-json"
    mkdir -p "$out/nlohmann-json/include" "$out/nlohmann-json/share/cmake/nlohmann_json"
    cp -r /usr/include/nlohmann "$out/nlohmann-json/include/"
    cat >"$out/nlohmann-json/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'CONFIG'
# The headers only, from their own folder.
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
CONFIG
fi
if [[ ! -f $out/zlib/lib/libz.a ]]; then
    echo "== windows deps: zlib from Debian's source package"
    rm -rf "$out/zlib" "$work/zlib" "$work/zlib-src"
    version=$(dpkg-query -W -f='${Version}' zlib1g-dev)
    mkdir -p "$work/zlib-src" "$work/zlib" "$out/zlib/lib" "$out/zlib/include"
    debian_sources_private / "$work/apt-zlib"
    zopt=(-o Dir::Etc::SourceList="$work/apt-zlib/sources.list" -o Dir::Etc::SourceParts="$work/apt-zlib/sources.list.d"
          -o Dir::State::Lists="$work/apt-zlib/lists")
    apt-get "${zopt[@]}" update -qq
    # The installed version, else the suite's own (a security update lives in another suite).
    (cd "$work/zlib-src" && { apt-get "${zopt[@]}" source --download-only -qq "zlib=$version" 2>/dev/null \
                              || apt-get "${zopt[@]}" source --download-only -qq zlib; })
    tar -C "$work/zlib" --strip-components=1 -xf "$work"/zlib-src/zlib_*.orig.tar.*
    # The library's C files into a static libz.a (Debian's tarball has no win32 makefile):
    # no DLL to ship beside the programs.
    objects=()
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
             uncompr zutil; do
        x86_64-w64-mingw32-gcc-posix -O2 -c "$work/zlib/$c.c" -o "$work/zlib/$c.o"
        objects+=("$work/zlib/$c.o")
    done
    x86_64-w64-mingw32-ar rcs "$out/zlib/lib/libz.a" "${objects[@]}"
    cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$out/zlib/include/"
fi
if [[ ! -f $out/mosquitto/lib/cmake/mosquitto/mosquittoConfig.cmake ]]; then
    echo "== windows deps: libmosquitto from Debian's source package"
    rm -rf "$out/mosquitto"
    version=$(dpkg-query -W -f='${Version}' libmosquitto-dev)
    mkdir -p "$work/mosquitto-src"
    debian_sources_private / "$work/apt"
    aptopt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
            -o Dir::State::Lists="$work/apt/lists")
    apt-get "${aptopt[@]}" update -qq
    (cd "$work/mosquitto-src" && apt-get "${aptopt[@]}" source --download-only -qq "mosquitto=$version")
    rm -rf "$work/mosquitto"
    mkdir -p "$work/mosquitto"
    tar -C "$work/mosquitto" --strip-components=1 -xzf "$work"/mosquitto-src/mosquitto_*.orig.tar.gz
    cmake -S "$work/mosquitto" -B "$work/mosquitto-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-UWIN32_LEAN_AND_MEAN -DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_EC=OFF -DWITH_CJSON=OFF \
          -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF \
          -DWITH_LIB_CPP=OFF -DWITH_SOCKS=OFF -DWITH_SRV=OFF -DWITH_STATIC_LIBRARIES=ON -DWITH_THREADING=ON \
          >/dev/null
    cmake --build "$work/mosquitto-build" --target libmosquitto_static >/dev/null
    mkdir -p "$out/mosquitto/include" "$out/mosquitto/lib/cmake/mosquitto"
    cp "$work/mosquitto/include/mosquitto.h" "$work/mosquitto/include/mqtt_protocol.h" "$out/mosquitto/include/"
    cp "$(find "$work/mosquitto-build" -name 'libmosquitto_static.a' | head -1)" "$out/mosquitto/lib/libmosquitto.a"
    cat >"$out/mosquitto/lib/cmake/mosquitto/mosquittoConfig.cmake" <<'CONFIG'
# The static libmosquitto, without TLS.
if(NOT TARGET mosquitto::mosquitto)
    add_library(mosquitto::mosquitto STATIC IMPORTED)
    set_target_properties(mosquitto::mosquitto PROPERTIES
        IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/../../libmosquitto.a"
        INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
        INTERFACE_COMPILE_DEFINITIONS LIBMOSQUITTO_STATIC
        INTERFACE_LINK_LIBRARIES "ws2_32;pthread")
endif()
CONFIG
fi
rm -rf "$work"
echo "windows deps in $out"
