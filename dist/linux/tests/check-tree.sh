#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The install tree holds exactly the expected files, the icons have their sizes, and every
# installed program answers --version without a display: check-tree.sh PREFIX VERSION
set -u
prefix=$1 version=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

expected=$(mktemp) found=$(mktemp)
trap 'rm -f "$expected" "$found"' EXIT
{
    printf '%s\n' bin/vyrntool bin/vyrnctl bin/vyrnsim \
        share/applications/com.kelto.VyrnTool.desktop \
        share/metainfo/com.kelto.VyrnTool.metainfo.xml \
        share/icons/hicolor/scalable/apps/com.kelto.VyrnTool.svg \
        share/man/man1/vyrntool.1 share/man/man1/vyrnctl.1 share/man/man1/vyrnsim.1 \
        share/bash-completion/completions/vyrnctl \
        share/doc/vyrntool/README.md share/doc/vyrntool/main-window.png
    for size in 16 22 24 32 48 64 128 256 512; do
        echo "share/icons/hicolor/${size}x${size}/apps/com.kelto.VyrnTool.png"
    done
} | LC_ALL=C sort >"$expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$found"
diff -u "$expected" "$found" || fail "the installed files differ from the list (- missing, + unexpected)"

# PNG width and height: big-endian words at bytes 16 and 20 of the header.
for size in 16 22 24 32 48 64 128 256 512; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/com.kelto.VyrnTool.png
    [ -f "$png" ] || continue
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

for program in vyrntool vyrnctl vyrnsim; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version 2>&1)
    [ "$out" = "$program $version" ] || fail "$program --version printed '$out', not '$program $version'"
done

# An installed copy keeps its state in the user's folders and writes nothing beside itself,
# even for root, who could: appConfig.xml in XDG_CONFIG_HOME, Setting.xml in the current folder.
user=$(mktemp -d)
trap 'rm -f "$expected" "$found"; rm -rf "$user"' EXIT
mkdir -p "$user/home" "$user/work"
(cd "$user/work" && HOME="$user/home" XDG_CONFIG_HOME="$user/config" "$prefix/bin/vyrnctl" export) \
    || fail "the installed vyrnctl export failed"
[ "$(cat "$user/config/vyrntool/appConfig.xml" 2>/dev/null)" = "$(printf '<?xml version="1.0"?>\n<AppConfig />')" ] \
    || fail "appConfig.xml was not made in XDG_CONFIG_HOME/vyrntool"
head -c 40 "$user/work/Setting.xml" 2>/dev/null | grep -q '<Setting' \
    || fail "vyrnctl export did not write Setting.xml in the current folder"
(HOME="$user/home" XDG_CONFIG_HOME= "$prefix/bin/vyrnctl" export --out "$user/other.xml") \
    && [ -f "$user/home/.config/vyrntool/appConfig.xml" ] \
    || fail "without XDG_CONFIG_HOME appConfig.xml was not made in ~/.config/vyrntool"
leftover=$(ls -A "$prefix/bin" | grep -vx -e vyrntool -e vyrnctl -e vyrnsim)
[ -z "$leftover" ] || fail "files written beside the installed programs: $leftover"

for page in vyrntool vyrnctl vyrnsim; do
    head -n 1 "$prefix/share/man/man1/$page.1" | grep -qF "\"$page $version\"" \
        || fail "the manual page of $page does not carry version $version"
done
# vyrnctl's page keeps up with --help: every command, every option, every exit status.
help=$("$prefix/bin/vyrnctl" --help)
page=$prefix/share/man/man1/vyrnctl.1
for word in $(printf '%s\n' "$help" | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z]*\) .*/\1/p'); do
    grep -q "^\.B vyrnctl $word\$" "$page" || fail "vyrnctl's manual page has no synopsis of $word"
    grep -q "^\.B $word\$" "$page" || fail "vyrnctl's manual page does not describe $word"
done
for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$page" \
        || fail "vyrnctl's manual page does not name $option"
done
for code in $(printf '%s\n' "$help" | sed -n '/^Exit status/,$p' | grep -o '[0-9][0-9]* [a-z]' | cut -d' ' -f1); do
    sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$page" | grep -q "\(^\|[ ,]\)$code [a-z]" \
        || fail "vyrnctl's manual page does not explain exit status $code"
done
order=$(printf '%s\n' "$help" | grep -o 'first): [0-9, ]*[0-9]')
[ -n "$order" ] && grep -qF "$order" "$page" || fail "vyrnctl's manual page does not give the order of severity"
# vyrntool's page explains every exit status its --help names.
help=$("$prefix/bin/vyrntool" --help)
page=$prefix/share/man/man1/vyrntool.1
for code in $(printf '%s\n' "$help" | sed -n 's/^Exit status: //p' | grep -o '[0-9][0-9]* [a-z]' | cut -d' ' -f1); do
    sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$page" | grep -qx "\.B $code" \
        || fail "vyrntool's manual page does not explain exit status $code"
done
grep -qx 'StartupWMClass=Kelto_VyrnTool' "$prefix/share/applications/com.kelto.VyrnTool.desktop" \
    || fail "the desktop entry names another window class"
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/com.kelto.VyrnTool.metainfo.xml" \
    || fail "the metainfo does not list release $version"
[ $status -eq 0 ] && echo "install tree: ok"
exit $status
