#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The window the installed program shows under X carries the class that the desktop entry's
# StartupWMClass names, so the launcher and the window group together:
# window-class.sh PREFIX DESKTOP_FILE
set -u
prefix=$1 desktop=$2
expected=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$expected" ] || { echo "FAIL: no StartupWMClass in $desktop"; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb
export VYRN_PROGRAM="$prefix/bin/vyrntool"

# Prints the WM_CLASS of the program's first window, or nothing within 30 s.
window_class() {
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    "$VYRN_PROGRAM" >"$HOME/output" 2>&1 &
    pid=$!
    i=0
    while [ $i -lt 300 ] && kill -0 $pid 2>/dev/null; do
        id=$(xwininfo -root -tree | awk "/\\(\"vyrntool\" / { print \$1; exit }")
        if [ -n "$id" ]; then
            xprop -id "$id" WM_CLASS
            break
        fi
        sleep 0.1
        i=$((i + 1))
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    true'
}
# A second try when the first found no window: a display number freed a moment ago by
# another X server can make the first server fail to start.
class=$(window_class)
[ -n "$class" ] || class=$(window_class)
echo "window: $class"
[ -n "$class" ] || { echo "no window; the program said:"; cat "$home/output"; }
case $class in
    *"\"$expected\""*) echo "window class matches StartupWMClass=$expected" ;;
    *) echo "FAIL: the window's WM_CLASS does not hold \"$expected\""; exit 1 ;;
esac
