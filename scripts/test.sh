#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up what is missing, checks the format of the C++ sources, builds everything and runs
# every test: first the whole program, then the Qt-free libraries, vyrnsim and vyrnctl
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target of
# fuzz/ for a bounded time (VYRN_FUZZ_SECONDS, 30 by default; 0 skips them). Exits nonzero
# on any failure, sanitizer report or fuzz finding; VYRN_TIDY=1 adds clang-tidy. The Linux
# tests run while the Windows build compiles, and the sanitizer tests while the fuzz
# targets compile.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test

jobs=$(nproc)
build=${VYRN_BUILD_DIR:-build}
asan=${VYRN_ASAN_BUILD_DIR:-build-asan}

# Much of a test run is waiting on simulators and timers: the next build compiles meanwhile,
# at a lower priority so that the tests are not starved. What runs in the background has a
# process group of its own, so that a stop on the way ends all of it, and its output comes
# in one piece once it is done.
background=
trap '[[ -n $background ]] && kill -- "-$background" 2>/dev/null; true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
in_background() { # log command...: runs the command with its output in log
    local log=$1
    shift
    set -m
    "$@" </dev/null >"$log" 2>&1 &
    background=$!
    set +m
}
finish_background() { # title log: waits for it, shows its output, stops on its failure
    local status=0
    wait "$background" || status=$?
    background=
    cat "$2"
    [[ $status -eq 0 ]] || { echo "$1 failed (exit $status)" >&2; exit 1; }
}

echo "== format (.clang-format)"
bash scripts/format-check.sh

echo "== rooms (every include points down)"
bash scripts/include-graph.sh

echo "== build ($build)"
# The preset names tests and benchmarks: a build folder made by run.sh has them off.
# Warnings are errors here (CMakePresets.json), not in a user's own build.
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"
# clang-tidy over the build takes some twelve minutes on two cores: only when asked.
if [[ -n ${VYRN_TIDY:-} ]]; then
    echo "== tidy ($build)"
    bash scripts/tidy.sh -j "$jobs" "$build"
fi

echo "== tests (while the Windows build compiles)"
QT_QPA_PLATFORM=offscreen in_background "$build/test-output.log" \
    ctest --test-dir "$build" -j"$jobs" --output-on-failure
echo "== windows build (cross-built)"
nice -n 10 bash scripts/test-windows.sh --build-only
echo "== tests ($build)"
finish_background tests "$build/test-output.log"

echo "== windows (cross-built, under Wine)"
bash scripts/test-windows.sh

echo "== sanitizer build ($asan: Qt-free libraries, vyrnsim, vyrnctl and their tests)"
# The preset keeps line tables only (-g1): all a sanitizer's report needs (file and line
# of every frame), at a fifth to a third less compile time.
cmake --preset asan -B "$asan" >/dev/null
cmake --build "$asan" -j"$jobs"
# The tools tests run the programs of this build: make sure they are the checked ones.
for program in "$asan/tools/vyrnctl/vyrnctl" "$asan/tools/vyrnsim/vyrnsim"; do
    grep -q __asan_report < <(nm "$program") || { echo "$program is not built with AddressSanitizer" >&2; exit 1; }
done
fuzz_seconds=${VYRN_FUZZ_SECONDS:-30}
fuzz=false
if [[ $fuzz_seconds -eq 0 ]]; then
    echo "== fuzz targets: skipped (VYRN_FUZZ_SECONDS=0)"
elif ! command -v clang++ >/dev/null; then
    echo "== fuzz targets: skipped (no clang++)"
else
    fuzz=true
    fuzz_build=${VYRN_FUZZ_BUILD_DIR:-build-fuzz}
    mkdir -p "$fuzz_build"
    in_background "$fuzz_build/build-output.log" nice -n 10 bash scripts/fuzz.sh --build-only
fi

echo "== sanitizer tests (while the fuzz targets compile)"
# Reports of the programs the tests start land here too, so that none goes unseen.
reports=$asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$PWD/$reports/asan \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" -j"$jobs" --output-on-failure || { cat "$reports"/* 2>/dev/null; exit 1; }
if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports in $reports:" >&2
    cat "$reports"/* >&2
    exit 1
fi

if $fuzz; then
    finish_background "fuzz build" "$fuzz_build/build-output.log"
    # A fresh corpus each time, grown from the committed seeds only.
    bash scripts/fuzz.sh -t "$fuzz_seconds" -j "$jobs" --fresh
fi
