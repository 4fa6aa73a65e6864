#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Where the scripts that fetch Debian source packages take their mirror from: sample package
# configurations, in both styles and with none, through scripts/debian-sources.sh itself.
# When apt-get is there, it must also read the private list as the expected Sources indexes.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/debian-sources.sh
source "$here/scripts/debian-sources.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vyrn-debian-sources.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { # name file expected
    local got
    got=$(cat "$2")
    [[ $got == "$3" ]] || fail "$1: $2 holds"$'\n'"$got"$'\n'"expected"$'\n'"$3"
}
# The Sources indexes apt would fetch through the private list in DIR.
indexes() {
    apt-get -o Dir::Etc::SourceList="$1/sources.list" -o Dir::Etc::SourceParts="$1/sources.list.d" \
            -o Dir::State::Lists="$1/lists" -o Dir::State::Status=/dev/null --print-uris update 2>&1 \
        | awk '{ gsub(/\047/, "", $1) } $1 ~ /\/Sources\.xz$/ { print $1 }' | sort
}

# deb822: a disabled entry, a deb-src-only one and another mirror's file come first or
# beside it; comments and the key option stay with the chosen entry; the one-line file that
# is also there is not read.
root=$work/deb822
mkdir -p "$root/etc/apt/sources.list.d"
cat >"$root/etc/apt/sources.list.d/a-old.sources" <<'SOURCES'
Types: deb
URIs: http://old.mirror.example/debian
Suites: buster
Components: main
Enabled: no

Types: deb-src
URIs: http://src.mirror.example/debian
Suites: bookworm
Components: main
SOURCES
cat >"$root/etc/apt/sources.list.d/debian.sources" <<'SOURCES'
# the local cache
Types: deb
URIs: http://mirror.example/debian
# both of this release
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
SOURCES
cat >"$root/etc/apt/sources.list.d/other.sources.disabled" <<'SOURCES'
Types: deb
URIs: http://disabled.mirror.example/debian
Suites: bookworm
Components: main
SOURCES
echo "deb http://oneline.mirror.example/debian bookworm main" >"$root/etc/apt/sources.list"
out=$work/deb822-out
said=$(debian_sources_private "$root" "$out") || fail "deb822: no entry found"
expect_file deb822 "$out/sources.list.d/source.sources" "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
expect_file deb822 "$out/sources.list" ""
[[ $said == *"$root/etc/apt/sources.list.d/debian.sources"* ]] || fail "deb822: names no file: $said"
if command -v apt-get >/dev/null; then
    got=$(indexes "$out")
    [[ $got == "http://mirror.example/debian/dists/bookworm-updates/contrib/source/Sources.xz
http://mirror.example/debian/dists/bookworm-updates/main/source/Sources.xz
http://mirror.example/debian/dists/bookworm/contrib/source/Sources.xz
http://mirror.example/debian/dists/bookworm/main/source/Sources.xz" ]] || fail "deb822: apt reads"$'\n'"$got"
fi

# One-line style: comments, a deb-src line and an unusable .sources file before the deb line
# with its options; the later deb lines and the .list files are not read. The folder of a
# first run is reused: what it held does not stay.
root=$work/one-line
mkdir -p "$root/etc/apt/sources.list.d"
cat >"$root/etc/apt/sources.list" <<'LIST'
# deb http://commented.mirror.example/debian bookworm main
deb-src http://src.mirror.example/debian bookworm main

  deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm main non-free  # the proxy
deb http://mirror.example/debian-security bookworm-security main
LIST
printf 'Types: deb-src\nURIs: http://src.mirror.example/debian\nSuites: bookworm\nComponents: main\n' \
    >"$root/etc/apt/sources.list.d/src.sources"
echo "deb http://list.mirror.example/debian bookworm main" >"$root/etc/apt/sources.list.d/extra.list"
said=$(debian_sources_private "$root" "$out") || fail "one-line: no entry found"
expect_file one-line "$out/sources.list" \
    "deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm main non-free"
[[ ! -e $out/sources.list.d/source.sources ]] || fail "one-line: the deb822 entry of the first run is still there"
[[ $said == *"$root/etc/apt/sources.list"* ]] || fail "one-line: names no file: $said"
if command -v apt-get >/dev/null; then
    got=$(indexes "$out")
    [[ $got == "http://mirror.example/debian/dists/bookworm/main/source/Sources.xz
http://mirror.example/debian/dists/bookworm/non-free/source/Sources.xz" ]] || fail "one-line: apt reads"$'\n'"$got"
fi

# Only .list files under sources.list.d: the first deb line there.
root=$work/list-only
mkdir -p "$root/etc/apt/sources.list.d"
echo "deb http://mirror.example/debian bookworm main" >"$root/etc/apt/sources.list.d/debian.list"
debian_sources_private "$root" "$work/list-only-out" >/dev/null || fail "list-only: no entry found"
expect_file list-only "$work/list-only-out/sources.list" "deb-src http://mirror.example/debian bookworm main"

# None: only comments, deb-src and disabled entries, or no folder at all. The message names
# every place it read.
for root in "$work/none" "$work/missing"; do
    [[ $root == */none ]] && {
        mkdir -p "$root/etc/apt/sources.list.d"
        printf '# deb http://mirror.example/debian bookworm main\ndeb-src http://mirror.example/debian bookworm main\n' \
            >"$root/etc/apt/sources.list"
        printf 'Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n' \
            >"$root/etc/apt/sources.list.d/debian.sources"
    }
    status=0
    said=$(debian_sources_private "$root" "$work/none-out" 2>&1) || status=$?
    [[ $status -ne 0 ]] || fail "${root##*/}: found an entry: $said"
    for place in "$root/etc/apt/sources.list.d/*.sources" "$root/etc/apt/sources.list " \
                 "$root/etc/apt/sources.list.d/*.list"; do
        [[ $said == *"$place"* ]] || fail "${root##*/}: the message does not name $place: $said"
    done
    expect_file "${root##*/}" "$work/none-out/sources.list" ""
done

((failures == 0)) || exit 1
echo "debian sources: all cases pass"
