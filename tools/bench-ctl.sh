#!/usr/bin/env bash
# dvs-ctl against the simulated module, the two figures of BENCHMARKS.md:
#   1. watch --listen to a module flooding status frames at line rate for
#      SECONDS (default 60): frames received (CSV rows) against the frames
#      the module counts as sent, and the CPU the program takes, in % of one core;
#   2. status from process start to exit (hyperfine), beside --version (the
#      same process start without a port) for comparison.
#   tools/bench-ctl.sh [seconds]
# DVS_BUILD_DIR picks another build. Exits non-zero when a frame is lost;
# CPU and time beyond their targets (2 %, 100 ms plus the answer) are
# reported, not failed, since they depend on the machine's load.
source "$(dirname "$0")/lib.sh"

seconds=${1:-60}
cpu_target=2

dvs_build dvs-module-sim dvs-ctl
ctl=$DVS_BUILD_DIR/ctl/dvs-ctl
pin=("${dvs_pin[@]}")

work=$(mktemp -d)
sim_pid=""
ctl_pid=""
cleanup() {
  for pid in $ctl_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_sim ARGS...: starts the simulator on a new pseudo-terminal; sets pty.
start_sim() {
  local started=0
  dvs_start_sim "$work/sim.out" "$@" && started=1
  sim_pid=$dvs_sim_pid
  pty=$dvs_sim_pty
  [ $started -eq 1 ] || { echo "bench-ctl: the simulator gave no device"; cat "$work/sim.out"; exit 2; }
}

stop_sim() {
  dvs_stop_sim
  sim_pid=""
}

# --- 1. listening to the flood -------------------------------------------
start_sim --flood --quiet
# The module floods once it hears a command. A status query written straight
# to the device starts it; its answer and every frame after it wait in the
# device until dvs-ctl opens it, which sends nothing itself.
printf '\x55\xaa\xff\xff\xff\x02\x1b\x00\x00\xab\x65' >"$pty"
"${pin[@]}" "$ctl" -p "$pty" watch --listen --csv "$work/flood.csv" 2>"$work/ctl.err" &
ctl_pid=$!
start=$(date +%s.%N)
sleep "$seconds"
# CPU time so far (user + system, in clock ticks), then the module stops first:
# dvs-ctl reads what is in flight, sees the device go and ends (74).
read -r utime stime < <(awk '{ print $14, $15 }' "/proc/$ctl_pid/stat")
end=$(date +%s.%N)
stop_sim
status=0
wait "$ctl_pid" || status=$?
ctl_pid=""
[ $status -eq 74 ] || { echo "bench-ctl: dvs-ctl ended with $status, not 74"; cat "$work/ctl.err"; exit 2; }

sent=$(sed -n 's/.*sent \([0-9]*\) status frames.*/\1/p' "$work/sim.out" | tail -n1)
received=$(($(wc -l <"$work/flood.csv") - 1))
cpu=$(awk -v u="$utime" -v s="$stime" -v hz="$(getconf CLK_TCK)" -v a="$start" -v b="$end" \
  'BEGIN { printf "%.2f", 100 * (u + s) / hz / (b - a) }')
printf 'watch --listen, %ss of flood: sent %s, received %s; cpu %s %% of one core\n' \
  "$seconds" "$sent" "$received" "$cpu"
awk -v c="$cpu" -v t="$cpu_target" 'BEGIN { exit !(c > t) }' && echo "  cpu above its target of $cpu_target %"
failed=0
if [ "$sent" != "$received" ]; then
  echo "  FAIL: $((sent - received)) of $sent frames not received"
  failed=1
fi

# --- 2. status, start to exit ----------------------------------------------
start_sim --quiet
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 5 --runs 50 --style basic \
    "$ctl --version" "$ctl -p $pty status" "$ctl -p $pty params"
else
  echo "hyperfine is missing (bash tools/setup.sh bench installs it)"
fi
stop_sim
exit $failed
