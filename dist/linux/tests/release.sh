#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Everything an installed copy says about its release agrees with the top entry of
# debian/changelog: each program's --version, the manual pages' version and date, the
# metainfo's release; and no installed program carries a RUNPATH or RPATH.
# release.sh PREFIX CHANGELOG
set -u
prefix=$1 changelog=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

# Read here on its own, not through the build's reading of the same file.
version=$(sed -n '1s/^vyrntool (\([^)]*\)).*/\1/p' "$changelog")
day=$(sed -n '/^ -- /{s/^ -- .*  [A-Z][a-z][a-z], \([0-9]*\) \([A-Z][a-z][a-z]\) \([0-9]*\) .*/\1 \2 \3/p;q}' "$changelog")
date=$(date -d "$day" +%Y-%m-%d 2>/dev/null)
[ -n "$version" ] && [ -n "$date" ] || { echo "FAIL: no version or date in $changelog"; exit 1; }
echo "debian/changelog: $version of $date"

for program in vyrntool vyrnctl vyrnsim; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version 2>&1)
    [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
    th=$(grep -m1 '^\.TH ' "$prefix/share/man/man1/$program.1")
    upper=$(echo "$program" | tr a-z A-Z)
    [ "$th" = ".TH $upper 1 \"$date\" \"$program $version\" \"User Commands\"" ] \
        || fail "the manual page of $program says: $th"
done

metainfo=$prefix/share/metainfo/com.kelto.VyrnTool.metainfo.xml
releases=$(grep -c '<release ' "$metainfo")
grep -q "<release version=\"$version\" date=\"$date\">" "$metainfo" && [ "$releases" -eq 1 ] \
    || fail "the metainfo's release is not $version of $date: $(grep '<release ' "$metainfo")"
grep -A3 "<release " "$metainfo" | grep -q '<li>' || fail "the metainfo's release has no description"

for program in vyrntool vyrnctl vyrnsim; do
    paths=$(readelf -d "$prefix/bin/$program" | grep -E '\((RUNPATH|RPATH)\)')
    [ -z "$paths" ] || fail "$program carries $paths"
done

[ $status -eq 0 ] && echo "release: the programs, manual pages and metainfo agree; no RUNPATH"
exit $status
