#!/usr/bin/env bash
# The timing accuracy of a ramp (BENCHMARKS.md): the preset runner ramps the
# Raman set-point of the simulated module at several rates, over its
# pseudo-terminal (the simulator answers at the pace of 115200 8N1) and over
# TCP through a real ser2net in front of the same device; each line gives the
# rate achieved against the rate asked for.
#   tools/bench-ramp.sh
# DVS_BUILD_DIR picks another build.
source "$(dirname "$0")/lib.sh"

dvs_build dvs-module-sim ramp-timing
timing=$DVS_BUILD_DIR/bench/ramp-timing/ramp-timing
pin=("${dvs_pin[@]}")

work=$(mktemp -d)
sim_pid=""
ser2net_pid=""
cleanup() {
  for pid in $ser2net_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

dvs_start_sim "$work/sim.out" --quiet || { echo "bench-ramp: the simulator gave no device"; exit 2; }
sim_pid=$dvs_sim_pid

# ser2net on a free loopback port, serving the simulator's device.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/ser2net.yaml" <<YAML
connection: &dvs
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$dvs_sim_pty,115200n81,local
YAML
ser2net -c "$work/ser2net.yaml" -n >"$work/ser2net.log" 2>&1 &
ser2net_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# FROM TO RATE: some 5 s a ramp, the last at ten times a write's worth.
ramps=("500 550 10" "500 750 50" "0 1000 200" "0 1000 1000")
for link in "pty $dvs_sim_pty" "tcp tcp://127.0.0.1:$port"; do
  read -r name address <<<"$link"
  for ramp in "${ramps[@]}"; do
    read -r from to rate <<<"$ramp"
    printf '%-4s raman %4s -> %4s: ' "$name" "$from" "$to"
    "${pin[@]}" "$timing" "$address" raman "$from" "$to" "$rate"
  done
done
