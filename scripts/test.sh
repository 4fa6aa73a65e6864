#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up what is missing, builds everything and runs every test: first the whole
# program, then the Qt-free libraries, vyrnsim and vyrnctl again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then each fuzz target of fuzz/ for a bounded time
# (VYRN_FUZZ_SECONDS, 30 by default; 0 skips them). Exits nonzero on any failure,
# sanitizer report or fuzz finding.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test

jobs=$(nproc)
build=${VYRN_BUILD_DIR:-build}
asan=${VYRN_ASAN_BUILD_DIR:-build-asan}

echo "== rooms (every include points down)"
bash scripts/include-graph.sh

echo "== build ($build)"
# Tests and benchmarks named: a build folder made by run.sh has them off.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVYRN_BUILD_TESTS=ON -DVYRN_WINDOW_TESTS=ON -DVYRN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j"$jobs" --output-on-failure

echo "== windows (cross-built, under Wine)"
bash scripts/test-windows.sh

echo "== sanitizer build ($asan: Qt-free libraries, vyrnsim, vyrnctl and their tests)"
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYRN_WITH_QT=OFF -DVYRN_SANITIZE=ON \
      -DVYRN_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j"$jobs"
# The tools tests run the programs of this build: make sure they are the checked ones.
for program in "$asan/tools/vyrnctl/vyrnctl" "$asan/tools/vyrnsim/vyrnsim"; do
    grep -q __asan_report < <(nm "$program") || { echo "$program is not built with AddressSanitizer" >&2; exit 1; }
done
echo "== sanitizer tests"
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

fuzz_seconds=${VYRN_FUZZ_SECONDS:-30}
if [[ $fuzz_seconds -eq 0 ]]; then
    echo "== fuzz targets: skipped (VYRN_FUZZ_SECONDS=0)"
elif ! command -v clang++ >/dev/null; then
    echo "== fuzz targets: skipped (no clang++)"
else
    # A fresh corpus each time, grown from the committed seeds only.
    bash scripts/fuzz.sh -t "$fuzz_seconds" -j "$jobs" --fresh
fi
