#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up what is missing, builds, starts the module simulator on a pseudo-terminal and
# opens the tool with the simulated module's port first in its list. The simulator stops
# when the window closes. Without a display the window opens on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${VYRN_BUILD_DIR:-build}
# A new build folder leaves out the tests and benchmarks, whose libraries running does not
# need (scripts/test.sh turns them on); an existing one keeps its choice.
options=()
[[ -f "$build/CMakeCache.txt" ]] || options=(-DVYRN_BUILD_TESTS=OFF -DVYRN_BUILD_BENCH=OFF)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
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
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    "$tool_dir/vyrntool"
else
    echo "No display: the window opens on a virtual one; stop it with Ctrl+C."
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'echo "Virtual display: $DISPLAY"; exec "$0"' "$tool_dir/vyrntool"
fi
