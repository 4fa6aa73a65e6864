#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Hands vyrnctl hostile Setting.xml and appConfig.xml files, made here, and prints a table
# (Markdown) of what it made of each and how long it took:
#   scripts/hostile-files.sh [--build DIR]
# A Setting.xml goes through "vyrnctl apply --settings" and an appConfig.xml through
# "vyrnctl apply --config", which reads and saves it; the port named does not exist, so no
# module is touched. Exits 1 when any file took a second or more, or a save wrote more
# than a fixed multiple of what it read.
set -euo pipefail

build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR]" >&2; exit 2 ;;
    esac
done
vyrnctl="$build/tools/vyrnctl/vyrnctl"
[ -x "$vyrnctl" ] || { echo "hostile-files: no $vyrnctl (build first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
noport="$work/no-such-port"

repeat() { { yes "$1" || true; } | head -n "$2" | tr -d '\n'; }
attributes() { seq -f " a%g=\"1\"" "$1" | tr -d '\n'; }
spaces() { head -c "$1" /dev/zero | tr '\0' ' '; }

values='MAX_RANGE_IDX="2" INACTIVE_FRAME_NUM="17" threshold="60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, "'

# The name, then the file's bytes on standard input (the end of a pipe: the names go in a
# file of their own).
settings_case() { cat >"$work/settings-$1.xml"; echo "$1" >>"$work/settings.names"; }
config_case() { cat >"$work/config-$1.xml"; echo "$1" >>"$work/config.names"; }

printf '<?xml version="1.0"?>\n<Setting\n\tMAX_RANGE_IDX="2"\n\tINACTIVE_FRAME_NUM="17"\n\tthreshold="%s" />\n' \
    "60000, 6000, 1000, 600, 550, 550, 550, 450, 400, 400, 400, 400, 400, 390, 390, 290, " | settings_case "as exported"
{ printf '<Setting %s>' "$values"; repeat '<a>' 63; repeat '</a>' 63; printf '</Setting>\n'; } | settings_case "nested 64 levels"
{ printf '<Setting %s>' "$values"; repeat '<a>' 64; repeat '</a>' 64; printf '</Setting>\n'; } | settings_case "nested 65 levels"
{ printf '<Setting %s>' "$values"; repeat '<a>' 2000; repeat '</a>' 2000; printf '</Setting>\n'; } | settings_case "nested 2000 levels"
{ printf '<Setting %s>' "$values"; repeat '<a>' 80000; repeat '</a>' 80000; printf '</Setting>\n'; } | settings_case "nested 80000 levels"
printf '<Setting %s MAX_RANGE_IDX="3"/>\n' "$values" | settings_case "an attribute repeated"
printf '<Setting %s note="1"/>\n' "$values" | settings_case "a fourth attribute"
{ printf '<Setting %s' "$values"; attributes 50000; printf '/>\n'; } | settings_case "50000 attributes"
{ printf '<Setting %s' "$values"; attributes 200000; printf '/>\n'; } | settings_case "200000 attributes"
{ printf '<Setting %s><a note="' "$values"; head -c 1000000 /dev/zero | tr '\0' 'x'; printf '"/></Setting>\n'; } | settings_case "a value of 1 MB"
{ printf '<Setting %s>' "$values"; repeat '<a/>' 200000; printf '</Setting>\n'; } | settings_case "200000 elements"
{ printf '<Setting %s/>' "$values"; spaces 10000000; } | settings_case "10 MB of white space"
{ repeat '<a>' 3000000; } | settings_case "10 MB of start tags"
{ printf '<Setting %s/>' "$values"; spaces 20000000; } | settings_case "20 MB"

printf '<?xml version="1.0"?>\n<AppConfig\n\tBaudRate="256000"\n\tDetectMaxRange="2.250000"\n\tInactiveTime="5"\n\tSensitivityLevel="4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, " />\n' | config_case "as saved"
printf '<AppConfig InactiveTime="9"\n\tDetectMaxRange="6"><Ro' | config_case "cut short"
printf '<AppConfig DetectMaxRange="100"/>\n' | config_case "a range of 100 m"
{ printf '<AppConfig InactiveTime="9">'; repeat '<a>' 2000; repeat '</a>' 2000; printf '</AppConfig>\n'; } | config_case "nested 2000 levels"
{ printf '<AppConfig InactiveTime="9">'; repeat '<a>' 80000; repeat '</a>' 80000; printf '</AppConfig>\n'; } | config_case "nested 80000 levels"
{ printf '<AppConfig InactiveTime="9"'; attributes 50000; printf '/>\n'; } | config_case "50000 attributes"
{ printf '<AppConfig InactiveTime="9"'; attributes 200000; printf '/>\n'; } | config_case "200000 attributes"
{ printf '<AppConfig InactiveTime="9" Note="'; head -c 1000000 /dev/zero | tr '\0' 'x'; printf '"/>\n'; } | config_case "a value of 1 MB"
{ printf '<AppConfig InactiveTime="9" SensitivityLevel="'; repeat '1, ' 300000; printf '"/>\n'; } | config_case "a list of 300000 levels"
{ printf '<AppConfig InactiveTime="9">'; repeat '<a/>' 200000; printf '</AppConfig>\n'; } | config_case "200000 elements"
{ printf '<AppConfig InactiveTime="9"/>'; spaces 10000000; } | config_case "10 MB of white space"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# What vyrnctl said, without the notes, the missing port and the file's path.
said() {
    { grep -v -e 'note:' -e 'no such serial port' -e '^FAIL ' -e 'modules configured' "$1" || true; } | head -n 1 \
        | sed -e "s|$work/settings-[^:]*\.xml|Setting.xml|g" -e "s|$work/config-[^:]*\.xml|appConfig.xml|g" \
              -e 's/^vyrnctl: //' -e 's/^\[vyrn:[0-9]\] //' \
              -e 's/ (nothing was written to any module)//' -e 's/; it stays as it is until the next save.*//' \
        | cut -c 1-120
}

failed=0
echo "| file | input | bytes | what vyrnctl made of it | time | saved bytes |"
echo "|---|---|---:|---|---:|---:|"
while read -r name; do
    file="$work/settings-$name.xml"
    bytes=$(stat -c %s "$file")
    start=$(now_ms)
    "$vyrnctl" apply --port "$noport" --settings "$file" >"$work/out" 2>"$work/err" || true
    took=$(($(now_ms) - start))
    words=$(said "$work/err")
    outcome="refused: $words"
    [ -z "$words" ] && outcome="read (then no module on the port)"
    [ "$took" -ge 1000 ] && failed=1
    echo "| Setting.xml | $name | $bytes | $outcome | $took ms | |"
done <"$work/settings.names"
while read -r name; do
    file="$work/config-$name.xml"
    bytes=$(stat -c %s "$file")
    start=$(now_ms)
    "$vyrnctl" apply --port "$noport" --config "$file" >"$work/out" 2>"$work/err" || true
    took=$(($(now_ms) - start))
    saved=$(stat -c %s "$file")
    words=$(said "$work/err")
    outcome="read whole and saved"
    [ -n "$words" ] && outcome="$words"
    [ -f "$file.damaged" ] && outcome="$outcome; kept as .damaged"
    [ "$took" -ge 1000 ] && failed=1
    [ "$saved" -gt $((136 * bytes + 1024)) ] && failed=1
    echo "| appConfig.xml | $name | $bytes | $outcome | $took ms | $saved |"
done <"$work/config.names"
exit $failed
