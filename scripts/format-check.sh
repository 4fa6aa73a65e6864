#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks every tracked C++ file against .clang-format and names those it would change.
#   format-check.sh          only checks: exits nonzero when a file is off
#   format-check.sh --fix    formats those files in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
    "") ;;
    --fix) fix=true ;;
    *) echo "usage: scripts/format-check.sh [--fix]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "format: clang-format is missing (bash scripts/setup.sh --test installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if $fix; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" clang-format -i
    exit 0
fi
# A style clang-format cannot read would otherwise look like every file being off.
clang-format --dump-config >/dev/null
# One name a line from each file that --dry-run --Werror finds off (a short line is written
# whole, so parallel runs do not mix).
mapfile -t off < <(printf '%s\0' "${files[@]}" \
    | xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)
if [[ ${#off[@]} -gt 0 ]]; then
    echo "FAIL: ${#off[@]} of ${#files[@]} C++ files are not formatted (bash scripts/format-check.sh --fix):"
    printf '  %s\n' "${off[@]}"
    exit 1
fi
echo "all ${#files[@]} C++ files are formatted"
