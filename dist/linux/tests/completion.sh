#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# vyrnctl's completion offers the commands, each command's own options, the port names and
# the files and folders options take:
# completion.sh BASH_COMPLETION VYRNCTL_COMPLETION
set -u
source "$1"
source "$2"
status=0

# complete WORDS... : what completing the last word offers, sorted, on one line.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vyrnctl vyrnctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

check() {
    local expected=$1
    shift
    local got
    got=$(complete_line "$@")
    if [[ "$got" != "$expected" ]]; then
        echo "FAIL: '$*' offers '$got', expected '$expected'"
        status=1
    fi
}

check "--help --version apply bridge calibrate database export firmware line-speed monitor ports read report restart station" vyrnctl ""
check "apply" vyrnctl ap
check "--baud --port --trace" vyrnctl read --
check "--config --out" vyrnctl export --port /dev/x --
check "--verify" vyrnctl apply --port /dev/ttyUSB0 --ver
check "" vyrnctl ports ""
check "256000" vyrnctl read --baud 25
check "--baud --config --csv --json --port --seconds --trace" vyrnctl monitor --
check "--baud --config --port --save --seconds --trace" vyrnctl calibrate --port /dev/x --
check "10 120" vyrnctl calibrate --port /dev/x --seconds 1
check "10 120 30 5 60" vyrnctl calibrate --seconds ""
check "" vyrnctl monitor --seconds ""
check "--all --baud --config --expect --json --port --ports-dir --settings --trace --verify" vyrnctl apply --
check "--batch --database --firmware --line-id --log --operator --password-file --port --ports-dir --settings --station-id --verify" vyrnctl station --
check "--baud --body --counter --hardware --image --json --key --out --port" vyrnctl firmware --
check "station" vyrnctl st
check "--discovery-prefix --energies --mqtt --password-file --port --ports-dir --tls-ca --topic-prefix --username" vyrnctl bridge --
check "--line-id --log" vyrnctl station --settings s.xml --l

# --settings takes an XML file, --log any file, --ports-dir a folder.
files=$(mktemp -d)
mkdir "$files/by-id"
touch "$files/Setting.xml" "$files/line.jsonl"
(
    cd "$files" || exit 1
    check "Setting.xml by-id" vyrnctl apply --all --settings ""
    check "Setting.xml by-id line.jsonl" vyrnctl station --settings Setting.xml --log ""
    check "by-id" vyrnctl station --settings Setting.xml --log l.jsonl --ports-dir ""
    exit $status
) || status=1
rm -rf "$files"

# Ports: USB and ACM adapters, the board's UARTs, the stable names; not other devices.
dev=$(mktemp -d)
trap 'rm -rf "$dev"' EXIT
mkdir -p "$dev/serial/by-id" "$dev/serial/by-path"
ports="serial/by-id/usb-Kelto_VyrnM1-if00-port0 serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0
    serial0 ttyACM1 ttyAMA0 ttyS0 ttyUSB0"
for p in $ports; do touch "$dev/$p"; done
touch "$dev/tty0" "$dev/null"
export _VYRNCTL_DEV=$dev
check "$(for p in $ports; do printf '%s ' "$dev/$p"; done | sed 's/ $//')" vyrnctl apply --port ""
check "$dev/ttyUSB0" vyrnctl read --port "$dev/ttyU"
# A by-path name typed up to a colon, as bash splits it (at ':'): the rest of the name is
# offered from that colon on, so completing it keeps what was typed.
COMP_WORDS=(vyrnctl read --port "$dev/serial/by-path/pci-0000" : 00 : 14)
COMP_CWORD=7
COMP_LINE="vyrnctl read --port $dev/serial/by-path/pci-0000:00:14"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_vyrnctl vyrnctl 14 :
if [[ "${COMPREPLY[*]}" != "14.0-usb-0:2:1.0-port0" ]]; then
    echo "FAIL: a by-path name typed up to a colon offers '${COMPREPLY[*]}'"
    status=1
fi
for p in $ports; do rm "$dev/$p"; done
check "" vyrnctl read --port ""

[[ $status -eq 0 ]] && echo "completion: ok"
exit $status
