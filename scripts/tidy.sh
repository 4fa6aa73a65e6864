#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs clang-tidy (.clang-tidy) on every tracked source of a build's compile_commands.json
# and exits nonzero when it finds anything. Generated files (moc, version stamps) are left
# out; headers of ours are checked through the sources that include them, each finding
# shown once.
#
#   bash scripts/tidy.sh [-j N] [BUILD...]      (default: -j $(nproc), build)
#
# The tests' precompiled header is GCC's, which clang cannot read: their commands take the
# header's text instead.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
builds=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "usage: scripts/tidy.sh [-j N] [BUILD...]" >&2; exit 2 ;;
    *) builds+=("$1"); shift ;;
    esac
done
[[ ${#builds[@]} -gt 0 ]] || builds=(build)
command -v clang-tidy >/dev/null || { echo "tidy: clang-tidy is missing (bash scripts/setup.sh --test installs it)" >&2; exit 1; }

source_dir=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git ls-files '*.cpp' >"$work/tracked"

status=0
for build in "${builds[@]}"; do
    [[ -f $build/compile_commands.json ]] || { echo "tidy: no $build/compile_commands.json (configure $build first)" >&2; exit 1; }
    db=$work/$(basename "$build")
    mkdir -p "$db"
    # One command per tracked source, the precompiled header swapped for a plain copy.
    python3 - "$build/compile_commands.json" "$db" "$source_dir" "$work/tracked" <<'EOF'
import json, os, re, shutil, sys
commands, out, source, tracked_list = sys.argv[1:5]
tracked = {os.path.join(source, line.strip()) for line in open(tracked_list)}
pch = {}
def plain(match):
    header = match.group(1)
    if header not in pch:
        pch[header] = os.path.join(out, f"pch{len(pch)}.hxx")
        shutil.copyfile(header, pch[header])
    return "-include " + pch[header]
kept = []
seen = set()
for entry in json.load(open(commands)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path not in tracked or path in seen:
        continue
    seen.add(path)
    entry["command"] = re.sub(r"-include (\S*cmake_pch\.hxx)\b", plain, entry["command"]).replace(" -Winvalid-pch", "")
    kept.append(entry)
json.dump(kept, open(os.path.join(out, "compile_commands.json"), "w"), indent=1)
with open(os.path.join(out, "files"), "w") as files:
    files.writelines(e["file"] + "\n" for e in kept)
EOF
    count=$(wc -l <"$db/files")
    echo "== tidy: $count sources of $build, $jobs at a time"
    # Each source's findings into a file of its own, so that parallel runs do not interleave.
    xargs -P "$jobs" -I{} sh -c 'clang-tidy --quiet -p "$1" --header-filter="^$2/(app|bench|config|device|files|fuzz|operations|resources|support|tests|tools|ui)/" "$3" >"$1/$(echo "$3" | tr / _).log" 2>&1 || true' \
        _ "$db" "$source_dir" {} <"$db/files"
    # A finding in a header shows once, with the lines that follow it.
    python3 - "$db" "$source_dir" <<'EOF' >"$db/findings" || status=1
import glob, re, sys
db, source = sys.argv[1:3]
head = re.compile(r"^(/\S+):(\d+):(\d+): (warning|error): .* \[([\w.,-]+)\]$")
shown = set()
count = 0
for log in sorted(glob.glob(f"{db}/*.log")):
    block = None
    for line in open(log, errors="replace"):
        line = line.rstrip("\n")
        match = head.match(line)
        if match:
            key = match.group(0)
            block = key not in shown
            if block:
                shown.add(key)
                count += 1
                print(line.replace(source + "/", ""))
        elif block and not re.match(r"^\d+ warnings? (and \d+ errors? )?generated", line) \
                and not line.startswith("Suppressed ") and not line.startswith("Use -header-filter"):
            print(line)
print(f"{count} findings", file=sys.stderr)
sys.exit(1 if count else 0)
EOF
    cat "$db/findings"
done
exit $status
