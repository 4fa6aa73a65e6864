#!/usr/bin/env bash
# Sets up what is missing, builds, starts the module simulator on a pseudo-terminal and
# opens the tool with the simulated module's port first in its list. The simulator stops
# when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display to open the window on: run it from a desktop session (DISPLAY is not set)" >&2
    exit 1
fi

bash scripts/setup.sh
build=${VYRN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vyrntool vyrnsim vyrnctl

tool_dir=$(cd "$build/app" && pwd)
port="$tool_dir/vyrnsim-port"
"$build/tools/vyrnsim/vyrnsim" --link "$port" >/dev/null &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e "$port" ]] && break; sleep 0.1; done

# Tell the tool about the simulated port (the tool reads this attribute, never writes it).
config="$tool_dir/appConfig.xml"
if [[ ! -f "$config" ]]; then
    printf '<?xml version="1.0"?>\n<AppConfig\n\tExtraSerialPorts="%s" />\n' "$port" >"$config"
elif ! grep -qi 'ExtraSerialPorts=' "$config"; then
    sed -i "0,/<AppConfig/s||<AppConfig ExtraSerialPorts=\"$port\"|" "$config"
fi

echo "Simulated VyrnM1 on $port: choose it, Connect, then Apply."
"$tool_dir/vyrntool"
