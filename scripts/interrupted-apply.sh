#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Interrupts applies at random points and checks what vyrnctl said against what the
# simulated module holds afterwards. Each apply (vyrnctl apply --json) is cut one of three
# ways: the module is powered off and on, vyrnctl gets a second Ctrl-C (it ends the apply and
# says what the module holds), or vyrnctl is killed (it says nothing); half the applies
# verify. Then the module is powered off and on again, so that nothing staged survives, and
# read back; an outcome that contradicts it is printed to standard error.
#   scripts/interrupted-apply.sh [--protocol N] [--kills N] [--latency MS] [--build DIR]
# Prints the applies tried, each outcome class (succeeded, verify failed after every value
# was taken, nothing changed, old or new, partial, unknown) with how many contradict the
# module, and the mixed configurations found
# after a kill; exits 1 when an outcome contradicts the module, or a version-3 module was
# found mixed.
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

"$vyrnsim" --protocol "$protocol" --latency "$latency" --link "$work/port" --frame-ms 0 >"$work/sim.out" 2>&1 &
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
power_cycle() { kill -USR1 "$simulator"; }

# The values after the writes of a --json list ("id":N,"value":V ...) are laid on `base`.
lay() {
    local base="$1" list="$2" id value
    local -a v
    read -r -a v <<<"$base"
    while read -r id value; do
        [ -n "$id" ] || continue
        case "$id" in
        1) v[0]=$value ;;
        3) v[1]=$value ;;
        4) v[$((2 + (value & 0xFFFF)))]=$((value >> 16)) ;;
        esac
    done < <(grep -o '"id":[0-9]*,"value":[0-9]*' <<<"$list" | sed 's/"id":\([0-9]*\),"value":\([0-9]*\)/\1 \2/')
    echo "${v[*]}"
}
field() { sed -n "s/.*\"$1\":\(\[[^]]*\]\|\"[^\"]*\"\|[^,}]*\).*/\1/p" <<<"$2"; }

apply old
start=$(now_ms); apply new; span=$(( $(now_ms) - start + 20 ))
current="$new"
declare -A seen=() wrong=()
tried=0; mixed=0; unreadable=0; by_power=0; by_interrupt=0; by_kill=0
for _ in $(seq "$kills"); do
    target=new; [ "$current" = "$new" ] && target=old
    verify=(); [ $(( RANDOM % 2 )) -eq 0 ] && verify=(--verify)
    "$vyrnctl" apply --port "$work/port" --settings "$work/$target.xml" --json "${verify[@]}" >"$work/out" 2>"$work/err" &
    applying=$!
    sleep "$(printf '0.%03d' $(( RANDOM % span )))"
    how=$(( RANDOM % 3 ))
    case "$how" in
    0) power_cycle; by_power=$((by_power + 1)) ;;
    1)  by_interrupt=$((by_interrupt + 1))
        if kill -INT "$applying" 2>/dev/null; then
            # Two signals at once count as one: the second follows the first's notice.
            for _ in $(seq 200); do
                grep -q "interrupt again" "$work/err" 2>/dev/null && break
                kill -0 "$applying" 2>/dev/null || break
                sleep 0.005
            done
            kill -INT "$applying" 2>/dev/null || true
        fi ;;
    2) kill -KILL "$applying" 2>/dev/null || true; by_kill=$((by_kill + 1)) ;;
    esac
    status=0; wait "$applying" 2>/dev/null || status=$?
    tried=$((tried + 1))
    power_cycle
    values="$(held)"
    if [ "$values" = "unreadable" ]; then unreadable=$((unreadable + 1)); continue; fi
    line="$(head -n 1 "$work/out")"
    target_values="${!target}"
    if [ -z "$line" ]; then
        class="killed"
        # Without words only the promise of staging is checked: one configuration, whole.
        if [ "$values" != "$current" ] && [ "$values" != "$target_values" ]; then
            mixed=$((mixed + 1))
            [ "$protocol" -lt 3 ] || wrong[$class]=$(( ${wrong[$class]:-0} + 1 ))
        fi
    else
        failure="$(field failure "$line")"
        outcome="$(field outcome "$line" | tr -d '"')"
        written="$(lay "$current" "$(field written "$line")")"
        class="${failure//\"/}"
        [ "$class" = "null" ] && class="$outcome"
        case "$class" in
        # Every value taken; with verify_failed, reading them back did not complete.
        succeeded | verify_failed | verify_differs) [ "$values" = "$target_values" ] ;;
        not_opened | nothing_changed) [ "$values" = "$current" ] ;;
        old_or_new) [ "$values" = "$current" ] || [ "$values" = "$target_values" ] ;;
        partial) [ "$values" = "$written" ] ;;
        unknown) [ "$values" = "$written" ] || [ "$values" = "$(lay "$written" "$(field unknown "$line")")" ] ;;
        *) false ;;
        esac || {
            wrong[$class]=$(( ${wrong[$class]:-0} + 1 ))
            printf 'contradicts: %s\n  before %s\n  held   %s\n' "$line" "$current" "$values" >&2
        }
    fi
    seen[$class]=$(( ${seen[$class]:-0} + 1 ))
    current="$values"
    # A mix left on an older module: start again from a whole configuration.
    if [ "$current" != "$old" ] && [ "$current" != "$new" ]; then apply old || true; current="$(held)"; fi
done
contradicting=0
report=""
for class in succeeded verify_failed nothing_changed old_or_new partial unknown not_opened killed \
    $(printf '%s\n' "${!seen[@]}" | grep -vxE 'succeeded|verify_failed|nothing_changed|old_or_new|partial|unknown|not_opened|killed'); do
    [ -n "${seen[$class]:-}" ] || continue
    report+="${report:+, }${class//_/ } ${seen[$class]} (${wrong[$class]:-0} contradict the module)"
    contradicting=$((contradicting + ${wrong[$class]:-0}))
done
echo "protocol $protocol, latency $latency ms: applies interrupted $tried (power cut $by_power," \
     "second Ctrl-C $by_interrupt, killed $by_kill); outcomes: $report; mixed configurations after a kill" \
     "$mixed; unreadable $unreadable; outcomes that contradict the module: $contradicting"
[ "$contradicting" -eq 0 ]
