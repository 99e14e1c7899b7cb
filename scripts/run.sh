#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated unit in the
# background and opens the window beside it. The simulated unit stops when
# the window closes.
source "$(dirname "$0")/setup.sh"
build_project kv73config kv73sim

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical display was found (DISPLAY is not set). Run this command in a desktop session." >&2
  exit 1
fi

link="${XDG_RUNTIME_DIR:-/tmp}/kv73sim"
sim_out="$(mktemp)"
"$BUILD/tools/simunit/kv73sim" --link="$link" --memory="$BUILD/kv73sim-memory.bin" >"$sim_out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$sim_out"' EXIT

for _ in $(seq 50); do
  [ -s "$sim_out" ] && break
  sleep 0.1
done
if ! kill -0 "$sim_pid" 2>/dev/null; then
  echo "The simulated unit did not start." >&2
  exit 1
fi

echo
echo "Simulated unit ready. Type this into \"Com Port\":"
echo "    $(head -n 1 "$sim_out")"
echo

"$BUILD/src/app/kv73config"
