#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Kills an applying vyrnctl at random points, powers the simulated module off and on, and
# reads it back: a module that stages its writes (protocol 3) must hold one of the two
# configurations whole every time.
#   scripts/interrupted-apply.sh [--protocol N] [--kills N] [--latency MS] [--build DIR]
# Prints the kills tried, those that landed after the first write reached the module, and
# the mixed configurations found; exits 1 when a version-3 module was found mixed.
set -euo pipefail

protocol=3
kills=200
latency=16
build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --protocol) protocol="$2"; shift 2 ;;
    --kills) kills="$2"; shift 2 ;;
    --latency) latency="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--protocol N] [--kills N] [--latency MS] [--build DIR]" >&2; exit 2 ;;
    esac
done
vyrnctl="$build/tools/vyrnctl/vyrnctl"
vyrnsim="$build/tools/vyrnsim/vyrnsim"

work="$(mktemp -d)"
simulator=""
cleanup() {
    if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Two configurations that differ in every value.
cat >"$work/old.xml" <<'XML'
<?xml version="1.0"?>
<Setting MAX_RANGE_IDX="2" INACTIVE_FRAME_NUM="17"
	threshold="60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, " />
XML
cat >"$work/new.xml" <<'XML'
<?xml version="1.0"?>
<Setting MAX_RANGE_IDX="3" INACTIVE_FRAME_NUM="40"
	threshold="50000, 5000, 1100, 700, 650, 640, 630, 520, 480, 470, 460, 450, 440, 430, 420, 410, " />
XML
old="2 17 60000 6000 1000 600 550 550 550 450 400 400 400 400 400 390 390 290"
new="3 40 50000 5000 1100 700 650 640 630 520 480 470 460 450 440 430 420 410"

"$vyrnsim" --protocol "$protocol" --latency "$latency" --link "$work/port" --log "$work/writes.log" \
    >"$work/sim.out" 2>&1 &
simulator=$!
for _ in $(seq 100); do [ -e "$work/port" ] && break; sleep 0.05; done

# What the module holds, as the values in order; retried, as a power cycle may cut a read.
held() {
    local out
    for _ in 1 2 3; do
        if out="$("$vyrnctl" read --port "$work/port" 2>/dev/null)"; then
            echo "$out" | awk -F': ' '/^range index|^frame count|^gate [0-9]+ threshold/ { printf "%s%s", sep, $2; sep=" " }'
            return 0
        fi
    done
    echo "unreadable"
}
apply() { "$vyrnctl" apply --port "$work/port" --settings "$work/$1.xml" >/dev/null 2>&1; }
now_ms() { date +%s%3N; }

apply old
start=$(now_ms); apply new; span=$(( $(now_ms) - start + 20 ))
current=new
tried=0; inside=0; mixed=0; kept=0; took=0; unreadable=0
for _ in $(seq "$kills"); do
    target=old; [ "$current" = old ] && target=new
    before=$(wc -l <"$work/writes.log")
    "$vyrnctl" apply --port "$work/port" --settings "$work/$target.xml" >/dev/null 2>&1 &
    applying=$!
    delay=$(( RANDOM % span ))
    sleep "$(printf '0.%03d' "$delay")"
    killed=0
    if kill -KILL "$applying" 2>/dev/null; then killed=1; fi
    wait "$applying" 2>/dev/null || true
    tried=$((tried + 1))
    kill -USR1 "$simulator"
    values="$(held)"
    after=$(wc -l <"$work/writes.log")
    landed=0
    if [ "$killed" = 1 ] && [ "$after" -gt "$before" ]; then landed=1; inside=$((inside + 1)); fi
    if [ "$values" = "${!current}" ]; then
        [ "$landed" = 1 ] && kept=$((kept + 1))
    elif [ "$values" = "${!target}" ]; then
        [ "$landed" = 1 ] && took=$((took + 1))
        current=$target
    elif [ "$values" = "unreadable" ]; then unreadable=$((unreadable + 1))
    else mixed=$((mixed + 1)); apply "$current" || true
    fi
done
echo "protocol $protocol, latency $latency ms: kills tried $tried, landed after the first write $inside" \
     "(of those the module kept the old configuration $kept times, took the new one $took times)," \
     "mixed configurations $mixed, unreadable $unreadable"
[ "$protocol" -lt 3 ] || [ "$mixed" -eq 0 ]
