#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, Qt off) and runs each for a bounded time.
#
#   bash scripts/fuzz.sh [-t seconds] [-j parallel] [--fresh] [--build-only] [target...]
#
# Targets are named as in fuzz/ (fuzz_frame_decoder, ...) or without the prefix; all by
# default. Each reads its committed seeds in fuzz/corpus/<name>/ but writes what it finds
# to $build/fuzz-corpus/<name>/, which later runs take up again (--fresh starts it empty),
# so the committed corpus is never rewritten. A crash, leak, sanitizer report or hang
# stops that target, leaves the reproducer in $build/fuzz-findings/<name>/ and makes the
# script exit nonzero; an input that takes more than a second counts as a hang (every
# reader is meant to take time in step with its input). Replay one with:
# $build/fuzz/fuzz_<name> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
parallel=1
fresh=0
build_only=0
targets=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    -t) seconds=$2; shift 2 ;;
    -j) parallel=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("${1#fuzz_}"); shift ;;
    esac
done
[[ ${#targets[@]} -gt 0 ]] || targets=(frame_decoder reports firmware app_config number_parsing settings_export settings_reader)

build=${VYRN_FUZZ_BUILD_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (bash scripts/setup.sh --test installs it)" >&2; exit 1; }

echo "== fuzz build ($build)"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers
[[ $build_only -eq 1 ]] && exit 0

# One target: its log in $build/fuzz-logs/<name>.log, its last coverage line on stdout.
run_one() {
    local name=$1 corpus=$build/fuzz-corpus/$1 findings=$build/fuzz-findings/$1
    local log=$build/fuzz-logs/$1.log
    [[ $fresh -eq 1 ]] && rm -rf "$corpus"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    local dict=()
    [[ -f fuzz/fuzz_$name.dict ]] && dict=(-dict="fuzz/fuzz_$name.dict")
    local status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
        "$corpus" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    local stats execs
    stats=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    if [[ $status -ne 0 ]]; then
        echo "FAIL fuzz_$name (exit $status): reproducer in $findings/, log $log"
        ls -1 "$findings" | sed 's/^/    /'
        grep -E 'ERROR|SUMMARY|fuzz_[a-z_]+: ' "$log" | head -n 5 | sed 's/^/    /'
        return 1
    fi
    echo "ok   fuzz_$name ${seconds}s: $execs runs, $stats"
}

echo "== fuzz runs (${seconds}s each, $parallel at a time)"
failed=0
pids=()
names=()
for name in "${targets[@]}"; do
    [[ -x $build/fuzz/fuzz_$name ]] || { echo "fuzz: no target fuzz_$name" >&2; exit 2; }
    run_one "$name" &
    pids+=($!)
    names+=("$name")
    if [[ ${#pids[@]} -ge $parallel ]]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
