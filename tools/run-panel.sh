#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel beside a simulated
# module on a new pseudo-terminal: the panel's port list shows that device
# last. The simulator prints a line per command it receives and stops with
# the panel. DVS_SIM_ARGS passes options to it (e.g. "--flood --quiet").
source "$(dirname "$0")/lib.sh"
dvs_setup
# Only what this script runs: the tests and benchmarks build with tools/test.sh.
dvs_configure
cmake --build "$DVS_BUILD_DIR" --target dvs-panel dvs-module-sim
build=$DVS_BUILD_DIR

read -ra sim_args <<<"${DVS_SIM_ARGS:-}"
exec 3< <(exec "$build"/tools/sim/dvs-module-sim --pty "${sim_args[@]}")
sim_pid=$!
stop_simulator() {
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "${echo_pid:-}" 2>/dev/null || true # its summary line reaches the terminal
}
trap stop_simulator EXIT

# Its first line is the device the panel opens.
if ! read -r -t 10 device <&3; then
  echo "run-panel: the simulated module did not start" >&2
  exit 1
fi
echo "run-panel: simulated module on $device (the last entry of the port list)"
cat <&3 &
echo_pid=$!

DVS_EXTRA_PORTS="${DVS_EXTRA_PORTS:+$DVS_EXTRA_PORTS:}$device" "$build"/app/dvs-panel "$@"
