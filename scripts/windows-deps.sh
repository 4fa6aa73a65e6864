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
#   libsodium/      libsodium (signatures and digests), static, from Debian's libsodium source
#                   package the same way; only the library, in its minimal form (it holds
#                   Ed25519 and SHA-256), so it builds in about a minute on two cores
#   libpq/          PostgreSQL's client library alone, static, from Debian's postgresql-15
#                   source package: configured for mingw without OpenSSL (which Debian does
#                   not build for mingw either), so the Windows station refuses sslmode=require
#                   with libpq's own message; only the parts libpq needs are made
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

# Unpacks the upstream tarball of Debian's source package SOURCE, at the version the
# installed BINARY has, into DIR (through the private source list).
unpack_debian_source() {
    local source=$1 binary=$2 dir=$3 version
    version=$(dpkg-query -W -f='${Version}' "$binary")
    mkdir -p "$work/$source-src"
    debian_sources_private / "$work/apt" >/dev/null
    local aptopt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
                  -o Dir::State::Lists="$work/apt/lists")
    apt-get "${aptopt[@]}" update -qq
    (cd "$work/$source-src" && apt-get "${aptopt[@]}" source --download-only -qq "$source=$version")
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -C "$dir" --strip-components=1 -xzf "$work/$source-src/${source}_"*.orig.tar.gz
}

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
        unpack_debian_source pugixml libpugixml-dev "$work/pugixml"
        cmake -S "$work/pugixml" -B "$work/pugixml-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
              -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$out/pugixml" >/dev/null
        cmake --build "$work/pugixml-build" >/dev/null
        cmake --install "$work/pugixml-build" >/dev/null
    fi
fi

if [[ ! -f $out/libsodium/lib/libsodium.a ]]; then
    echo "== windows deps: libsodium from Debian's source package"
    rm -rf "$out/libsodium"
    unpack_debian_source libsodium libsodium-dev "$work/sodium"
    # The upstream tarball Debian takes has no configure script: made here, as Debian does.
    (cd "$work/sodium" && autoreconf -fi >/dev/null 2>&1 &&
        ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$out/libsodium" \
            --enable-minimal --disable-shared --enable-static --disable-dependency-tracking \
            --disable-ssp --disable-pie CFLAGS=-O2 >/dev/null &&
        make -j"$(nproc)" -C src/libsodium >/dev/null && make -C src/libsodium install >/dev/null)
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

if [[ ! -f $out/libpq/lib/libpq.a ]]; then
    echo "== windows deps: libpq from Debian's postgresql-15 source package"
    rm -rf "$out/libpq" "$work/pq"
    mkdir -p "$work/pq/src"
    debian_sources_private / "$work/apt"
    aptopt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
            -o Dir::State::Lists="$work/apt/lists")
    apt-get "${aptopt[@]}" update -qq
    (cd "$work/pq/src" && apt-get "${aptopt[@]}" source --download-only -qq postgresql-15)
    tar -C "$work/pq" --strip-components=1 --exclude='*/doc' --exclude='*/contrib' --exclude='*/src/test' \
        -xjf "$work"/pq/src/postgresql-15_*.orig.tar.bz2
    common=(base64 cryptohash encnames hmac ip link-canary md5_common md5 saslprep scram-common sha1 sha2 string
            unicode_norm wchar)
    port=(chklocale dirmod explicit_bzero getaddrinfo getpeereid inet_aton inet_net_ntop noblock open
          pg_strong_random pgsleep pgstrcasecmp snprintf strerror strlcpy system timingsafe_bcmp win32common
          win32error win32ntdll win32setlocale win32stat)
    libpq=(fe-auth-scram fe-auth fe-connect fe-exec fe-lobj fe-misc fe-print fe-protocol3 fe-secure fe-trace
           legacy-pqsignal libpq-events pqexpbuffer pthread-win32 win32)
    cache=()
    if [[ -f $here/scripts/windows-libpq.cache ]]; then
        cp "$here/scripts/windows-libpq.cache" "$work/pq/config.cache"
        cache=(--cache-file=config.cache)
    fi
    (
        cd "$work/pq"
        ./configure -q "${cache[@]}" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --without-readline --without-zlib \
            --without-icu --without-openssl --without-llvm --without-gssapi --without-ldap --disable-nls \
            >configure.out 2>&1 || { cat configure.out >&2; exit 1; } # its warnings of Bison and Flex do not apply
        jobs=$(nproc)
        make -s -C src/include >/dev/null
        # Of the common and port libraries, only the objects libpq reaches.
        make -s -C src/common -j"$jobs" "${common[@]/%/_shlib.o}" >/dev/null
        make -s -C src/port -j"$jobs" "${port[@]/%/_shlib.o}" >/dev/null
        make -s -C src/interfaces/libpq -j"$jobs" "${libpq[@]/%/.o}" >/dev/null
    )
    mkdir -p "$out/libpq/include" "$out/libpq/lib"
    cp "$work/pq/src/interfaces/libpq/libpq-fe.h" "$work/pq/src/include/postgres_ext.h" \
       "$work/pq/src/include/pg_config_ext.h" "$out/libpq/include/"
    # On Windows PostgreSQL makes libpq a DLL: the static library is made here of its objects,
    # with those of the common and port libraries it reaches. Its own small pthread shim
    # takes names of its own, apart from the winpthreads the program links.
    reached=("${libpq[@]/#/interfaces/libpq/}")
    reached=("${reached[@]/%/.o}")
    for o in "${common[@]}"; do reached+=("common/${o}_shlib.o"); done
    for o in "${port[@]}"; do reached+=("port/${o}_shlib.o"); done
    (cd "$work/pq/src" && x86_64-w64-mingw32-ar rcs "$work/pq/libpq.a" "${reached[@]}")
    for f in self setspecific getspecific mutex_init mutex_lock mutex_unlock; do
        echo "pthread_$f pq_pthread_$f"
    done >"$work/pq/renames"
    x86_64-w64-mingw32-objcopy --redefine-syms="$work/pq/renames" "$work/pq/libpq.a" "$out/libpq/lib/libpq.a"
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
