#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The station upload's figures, in one run, each against a PostgreSQL 15 the run starts in
# a temporary folder on a free loopback port (bench/upload/UploadTrial.cpp):
#   fault trial   10 simulated stations x 1000 records (--long: x 10000), stations killed
#                 at random moments, the database restarted, a loopback proxy that drops
#                 the connection before a commit's answer reaches the station, and a full
#                 disk on one station: records in the logs against rows in the table
#   commit lag    from the log line to the row, p50 and p99, the database up
#   days offline  a day of records (one each 10 s) with the database down, the time to
#                 send them all once it is back, and the memory as the backlog grew
# The simulated stations write their logs through the station's own recorder, with results
# made up in place of the modules (10 000 simulated modules would take the run's hour).
#   scripts/upload-figures.sh [--long] [--build DIR]
# Exits 1 when a record was lost or doubled, p99 is above 2 s, or the backlog took more
# than a minute.
set -euo pipefail

records=1000
build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --long) records=10000; shift ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--long] [--build DIR]" >&2; exit 2 ;;
    esac
done
cmake --build "$build" --target upload-trial >/dev/null
trial="$build/bench/upload/upload-trial"
status=0
"$trial" fault 10 "$records" || status=1
"$trial" lag 2000 || status=1
"$trial" offline 8640 || status=1
exit $status
