#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the project needs, when any is missing. Safe to run again:
# with everything in place it only asks dpkg and returns.
#   setup.sh          what building and running the programs needs (scripts/run.sh); Xvfb
#                     too when there is no display to open the window on
#   setup.sh --test   that and everything the tests, the sanitizer and fuzz builds, the
#                     pictures and the package need (scripts/test.sh, package.sh)
set -euo pipefail

# Building and running: compiler, CMake, Qt, pugixml, nlohmann-json, zlib (CRC-32), libsodium
# (signatures, SHA-256), and rsvg-convert,
# which draws the icons at build time.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
    libgl-dev
    libpugixml-dev nlohmann-json3-dev librsvg2-bin
    zlib1g-dev libsodium-dev
    libpq-dev uuid-dev
    libmosquitto-dev libsystemd-dev
)
display=(xvfb xauth)
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils fonts-wqy-microhei imagemagick locales-all
    openbox xdotool
    desktop-file-utils appstream bash-completion lintian debhelper
    clang libclang-rt-14-dev libexpat1-dev clang-format clang-tidy
    g++-mingw-w64-x86-64-posix wine wine64 nsis zip osslsigncode openssl
    autoconf automake libtool
    postgresql-15 python3-jsonschema chromium
    mosquitto
)
case "${1:-}" in
    "") [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] || packages+=("${display[@]}") ;;
    --test) packages+=("${tests[@]}") ;;
    *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
