#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Prints, for each room, the rooms its sources include, and fails when an include points up.
# The order below is the house: a room may include only rooms that come after it. The rooms
# inside ui/ keep an order of their own the same way, so two of them never include each other.
# It also fails on a platform twin named another way than ...Posix.cpp and ...Windows.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."

rooms=(app tools bridge ui operations config files device support)
ui_rooms=(window station live digitaledit balloon language messages palette)

status=0

# check PREFIX ROOM...: each ROOM is the folder PREFIX/ROOM; its includes of PREFIX/OTHER/
# must name a ROOM listed after it.
check() {
    local prefix=$1
    shift
    local order=("$@") room other used i j r mine
    for i in "${!order[@]}"; do
        room=${order[$i]}
        [[ -d $prefix$room ]] || continue
        used=$(grep -rhoE "^#include \"$prefix[a-z-]+/" "$prefix$room" --include='*.h' --include='*.cpp' \
                   | sed -E "s|#include \"$prefix([a-z-]+)/|\1|" | sort -u | grep -vx "$room" || true)
        printf '%-15s -> %s\n' "$prefix$room" "$(echo $used)"
        mine=$i
        for other in $used; do
            r=-1
            for j in "${!order[@]}"; do [[ ${order[$j]} == "$other" ]] && r=$j; done
            if (( r >= 0 && r < mine )); then
                echo "  upward: $prefix$room includes $prefix$other" >&2
                status=1
            elif (( r < 0 )) && [[ -n $prefix ]]; then
                echo "  unplaced: $prefix$other is in no order of this script" >&2
                status=1
            fi
        done
    done
}

check "" "${rooms[@]}"
check ui/ "${ui_rooms[@]}"
for dir in ui/*/; do
    dir=${dir%/}
    [[ " ${ui_rooms[*]} " == *" ${dir#ui/} "* ]] ||
        { echo "  unplaced: $dir is in no order of this script" >&2; status=1; }
done
for file in $(find "${rooms[@]}" -name '*Win32.cpp' -o -name '*Windows.cpp'); do
    bare=${file%Windows.cpp}.cpp
    if [[ $file == *Win32.cpp ]]; then
        echo "  twin: $file: a Windows source ends in Windows.cpp" >&2
        status=1
    elif [[ -e $bare ]]; then
        echo "  twin: $bare: the other platform's source of $file ends in Posix.cpp" >&2
        status=1
    fi
done
exit $status
