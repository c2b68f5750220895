#!/usr/bin/env bash
# The cost of the bridge's metrics (BENCHMARKS.md, "Prometheus metrics"):
#  1. the bridge's CPU time per scrape: SCRAPES scrapes in a row against a
#     bridge polling a simulated module, less the same bridge's CPU over the
#     same time without scrapes;
#  2. the bridge's CPU at the line's full rate (the simulator floods, the
#     bridge listens), with a scrape every 5 s against without, SECONDS each,
#     in turns, twice;
#  3. the page's size for one module.
# Usage: tools/bench-metrics.sh [SCRAPES [SECONDS]]  (default 2000, 60)
source "$(dirname "$0")/lib.sh"
scrapes=${1:-2000}
seconds=${2:-60}
dvs_build dvs-bridge dvs-module-sim

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

read -r broker_port metrics_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$broker_port" >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" >/dev/null 2>&1 &
pids+=($!)
: >"$work/bridge.conf"

# cpu_ticks PID: user + system time in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
tick=$(getconf CLK_TCK)

# start MODULE-ARGS... -- BRIDGE-ARGS...: a simulator and its bridge; sets bridge_pid.
start() {
  local sim_args=()
  while [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
  shift
  dvs_start_sim "$work/sim.out" --quiet "${sim_args[@]}"
  pids+=("$dvs_sim_pid")
  "${dvs_pin[@]}" "$DVS_BUILD_DIR/bridge/dvs-bridge" --config "$work/bridge.conf" --port "$dvs_sim_pty" \
    --broker "mqtt://127.0.0.1:$broker_port" --site bench --module m01 \
    --metrics "$metrics_port" "$@" >"$work/bridge.log" 2>&1 &
  bridge_pid=$!
  pids+=("$bridge_pid")
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$metrics_port/metrics" | grep -q '^dvs_temperature_celsius{' && return
    sleep 0.2
  done
  echo "the bridge did not come up" >&2
  exit 1
}
stop() {
  kill "$bridge_pid" "$dvs_sim_pid"
  wait "$bridge_pid" "$dvs_sim_pid" 2>/dev/null || true
}

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
echo '{"version": 1, "readings": {}}' >"$work/limits.json"

# 1. CPU per scrape.
start -- --limits "$work/limits.json"
curl -sf "http://127.0.0.1:$metrics_port/metrics" >"$work/page.txt"
echo "page: $(wc -c <"$work/page.txt") bytes, $(grep -vc '^#' "$work/page.txt") series, $(gzip -c "$work/page.txt" | wc -c) bytes gzipped"
urls=()
for _ in $(seq "$scrapes"); do urls+=("http://127.0.0.1:$metrics_port/metrics" -o /dev/null); done
t0=$(date +%s.%N)
c0=$(cpu_ticks "$bridge_pid")
curl -sf "${urls[@]}"
c1=$(cpu_ticks "$bridge_pid")
t1=$(date +%s.%N)
busy=$(echo "$t1 - $t0" | bc)
sleep "$busy"
c2=$(cpu_ticks "$bridge_pid")
echo "scrapes: $scrapes in $busy s; bridge CPU $(((c1 - c0) * 1000 / tick)) ms with them, $(((c2 - c1) * 1000 / tick)) ms idle over the same time"
echo "per scrape: $(echo "scale=3; ($c1 - $c0 - ($c2 - $c1)) * 1000 / $tick / $scrapes" | bc) ms of the bridge's CPU"
stop

# 2. Full rate, with and without a scrape every 5 s.
for round in 1 2; do
  for mode in without with; do
    start --flood -- --listen --limits "$work/limits.json"
    sleep 3
    t0=$(date +%s.%N)
    c0=$(cpu_ticks "$bridge_pid")
    end=$((SECONDS + seconds))
    if [ $mode = with ]; then
      while [ $SECONDS -lt $end ]; do
        curl -sf "http://127.0.0.1:$metrics_port/metrics" -o /dev/null
        sleep 5
      done
    else
      sleep "$seconds"
    fi
    c1=$(cpu_ticks "$bridge_pid")
    t1=$(date +%s.%N)
    echo "full rate, round $round, $mode scrapes: $(echo "scale=1; ($c1 - $c0) * 100 / $tick / ($t1 - $t0)" | bc) % of a core"
    stop
  done
done
