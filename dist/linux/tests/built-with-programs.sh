#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# run.sh builds only the programs; `cmake --install` right after must find every file it
# copies that the build makes. Each such file is made on the way to vyrntool, vyrnctl or
# vyrnsim: built-with-programs.sh NINJA BUILD_DIR
set -u
ninja=$1 build=$2
cd "$build" || exit 1
programs="vyrntool vyrnctl vyrnsim"
made=$(mktemp) needed=$(mktemp) installed=$(mktemp)
trap 'rm -f "$made" "$needed" "$installed"' EXIT

"$ninja" -t targets all | sed 's/: [a-zA-Z_]*$//' | LC_ALL=C sort -u >"$made"
{
    "$ninja" -t inputs $programs
    for program in $programs; do
        "$ninja" -t query "$program" | awk '/^  input:/ { on = 1; next } /^  [a-z]/ { on = 0 } on { print $1 }'
    done
} | LC_ALL=C sort -u >"$needed"
# `-t inputs` walks through a phony target (such as a program's dependency on another
# target) without naming what that target stands for: add those.
"$ninja" -t query $(cat "$needed") 2>/dev/null \
    | awk '/^[^ ]/ { phony = 0; on = 0 } /^  input: phony/ { phony = 1; on = 1; next } /^  [a-z]/ { on = 0 } phony && on { print $NF }' \
    | LC_ALL=C sort -u - "$needed" -o "$needed"
# What the install copies out of the build folder, as paths relative to it.
find . -name cmake_install.cmake -exec cat {} + | grep -o "\"$PWD/[^\"]*\"" | sed "s|^\"$PWD/||; s|\"\$||" | LC_ALL=C sort -u >"$installed"

[ -s "$installed" ] || { echo "FAIL: found no installed file of the build"; exit 1; }
missing=$(LC_ALL=C comm -12 "$installed" "$made" | LC_ALL=C comm -23 - "$needed")
if [ -n "$missing" ]; then
    echo "FAIL: installed, but not built with the programs:"
    echo "$missing"
    exit 1
fi
echo "every installed file of the build is built with the programs"
