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
sim_out=$(mktemp)
stop_simulator() {
  dvs_stop_sim
  wait "${echo_pid:-}" 2>/dev/null || true # its summary line reaches the terminal
  rm -f "$sim_out"
}
trap stop_simulator EXIT
if ! dvs_start_sim "$sim_out" "${sim_args[@]}"; then
  echo "run-panel: the simulated module did not start" >&2
  exit 1
fi
device=$dvs_sim_pty
echo "run-panel: simulated module on $device (the last entry of the port list)"
# What it prints after its device, as it prints it, until it ends.
tail -n +2 -f --pid="$dvs_sim_pid" "$sim_out" &
echo_pid=$!

DVS_EXTRA_PORTS="${DVS_EXTRA_PORTS:+$DVS_EXTRA_PORTS:}$device" "$build"/app/dvs-panel "$@"
