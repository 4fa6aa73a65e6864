#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The long power-cut sweep of the firmware update (the test command runs the short one: a cut
# inside every flash operation and after every 64th byte of a 16 KiB update). Here: a cut
# after every byte received and inside every flash operation of the 16 KiB update, then 1000
# random cuts (in a flash operation or after a byte) in each of the five phases (begin, data,
# verify, activate, confirm) of a 256 KiB update. After each cut the simulated module starts
# again on its flash file and the host updates again, on the flash without delays.
#   scripts/power-cut-sweep.sh [--random N] [--seed N] [--build DIR]
# Prints the cuts tried, the bricks (a module that starts on a slot that did not verify, or
# answers nothing: the target is 0), the resumed transfers and the most bytes a resume sent
# again; exits 1 on a brick, an update that failed after the power came back, or a resume
# that sent again more than the window's bytes and one sector.
set -euo pipefail

random=1000
seed=1
build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --random) random="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--random N] [--seed N] [--build DIR]" >&2; exit 2 ;;
    esac
done
sweep="$build/tests/operations/power-cut-sweep"
[ -x "$sweep" ] || { echo "power-cut-sweep: build it first ($sweep)" >&2; exit 2; }

status=0
echo "== every byte and every flash operation of a 16 KiB update"
"$sweep" --body 16384 --every-byte 1 --every-flash 1 || status=1
echo "== $random random cuts in each phase of a 256 KiB update"
"$sweep" --body 262144 --every-byte 0 --every-flash 0 --random "$random" --seed "$seed" || status=1
exit $status
