#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Prints, for each room, the rooms its sources include, and fails when an include points up.
# The order below is the house: a room may include only rooms that come after it.
set -euo pipefail
cd "$(dirname "$0")/.."

rooms=(app tools ui operations config files device support)

rank() {
    local i
    for i in "${!rooms[@]}"; do [[ ${rooms[$i]} == "$1" ]] && { echo "$i"; return; }; done
    echo -1
}

status=0
for room in "${rooms[@]}"; do
    [[ -d $room ]] || continue
    used=$(grep -rhoE '^#include "[a-z-]+/' "$room" --include='*.h' --include='*.cpp' \
               | sed -E 's/#include "([a-z-]+)\//\1/' | sort -u | grep -vx "$room" || true)
    printf '%-11s -> %s\n' "$room" "$(echo $used)"
    for other in $used; do
        r=$(rank "$other")
        if (( r >= 0 && r < $(rank "$room") )); then
            echo "  upward: $room includes $other" >&2
            status=1
        fi
    done
done
exit $status
