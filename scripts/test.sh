#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test: first the whole
# program, then the Qt-free libraries again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits nonzero on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
build=${VYRN_BUILD_DIR:-build}
asan=${VYRN_ASAN_BUILD_DIR:-build-asan}

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j"$jobs" --output-on-failure

echo "== sanitizer build ($asan: Qt-free libraries and their tests)"
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYRN_WITH_QT=OFF -DVYRN_SANITIZE=ON \
      -DVYRN_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j"$jobs"
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" -j"$jobs" --output-on-failure
