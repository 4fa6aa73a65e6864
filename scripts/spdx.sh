#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence line of every tracked source, build and script file.
#   spdx.sh          adds "SPDX-License-Identifier: Apache-2.0", in the file's own comment
#                    form, as the first line (after a #! line) of each file that lacks it;
#                    running it again changes nothing
#   spdx.sh --check  only names the files that lack it, and fails when there is any
# The kinds of file are listed below, on purpose: what is not listed is left alone (JSON,
# XML and the .ts translations, Markdown, manual pages, desktop entries, the Debian control
# files, the fuzz seeds and dictionaries, test fixtures, pictures).
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "usage: scripts/spdx.sh [--check]" >&2; exit 2 ;;
esac

tag="SPDX-License-Identifier: Apache-2.0"

# Sets `comment` to what starts a comment line in FILE, empty for a file of no listed kind.
comment_of() {
    comment=
    case $1 in
        fuzz/corpus/* | */fixtures/*) ;;
        *.cpp | *.h) comment="//" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake) comment="#" ;;
        *.sh | *.py | *.bash-completion | .ci/run | debian/rules) comment="#" ;;
    esac
}

lacking=()
while IFS= read -r -d '' file; do
    comment_of "$file"
    [[ -n "$comment" && -f "$file" ]] || continue
    # The line belongs first, or second after a #! line.
    first="" second=""
    { IFS= read -r first || true; IFS= read -r second || true; } <"$file"
    [[ "$first" == *"$tag"* || "$second" == *"$tag"* ]] && continue
    lacking+=("$file")
    $check && continue
    line="$comment $tag"
    if [[ "$first" == '#!'* ]]; then
        sed -i "1a\\$line" "$file"
    elif [[ -s "$file" ]]; then
        sed -i "1i\\$line" "$file"
    else
        printf '%s\n' "$line" >"$file"
    fi
done < <(git ls-files -z)

if $check; then
    if [[ ${#lacking[@]} -gt 0 ]]; then
        echo "FAIL: no '$tag' line at the top of (bash scripts/spdx.sh adds it):"
        printf '  %s\n' "${lacking[@]}"
        exit 1
    fi
    echo "every source, build and script file carries its licence line"
else
    echo "added the licence line to ${#lacking[@]} files"
fi
