#!/usr/bin/env bash
# A big capture played back as a port: a capture of the simulated module's
# answers, repeated to MB megabytes (default 200), then
#   1. dvs-ctl -p replay:FILE status: the wall time and the peak resident
#      memory (GNU time), of this build's dvs-ctl and, when DVS_BEFORE_CTL
#      names another build's, of that one too (a before-and-after comparison);
#   2. bench_capture: what opening the port costs the caller's thread (the
#      panel's window freezes that long on "打开串口"): the capture read and
#      parsed whole, as the port did before, against the streamed port.
#   tools/bench-capture.sh [MB]
source "$(dirname "$0")/lib.sh"

size_mb=${1:-200}
dvs_build dvs-module-sim dvs-ctl bench_capture
ctl=$DVS_BUILD_DIR/ctl/dvs-ctl

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

dvs_start_sim "$work/sim.out" --quiet || { echo "bench-capture: the simulator gave no device"; exit 2; }
sim_pid=$dvs_sim_pid
"$ctl" -p "$dvs_sim_pty" capture "$work/seed.cap" --count 2 --interval 0.1 >/dev/null
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

# The seed's header and first command, then its answers again and again,
# 5 ms apart, to the size asked for.
python3 - "$work/seed.cap" "$work/big.cap" "$size_mb" <<'PY'
import sys
seed, out, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(seed).read().splitlines()
head = [l for l in lines if l.startswith('#')]
records = [l.split(' ') for l in lines if l and not l.startswith('#')]
first = next(r for r in records if r[1] == '>')
answers = [r[2] for r in records if r[1] == '<']
with open(out, 'w') as f:
    f.write('\n'.join(head) + '\n')
    f.write('0.000000 > %s\n' % first[2])
    size, n = 0, 0
    while size < mb << 20:
        n += 1
        line = '%d.%06d < %s\n' % (n * 5000 // 1000000, n * 5000 % 1000000, answers[n % len(answers)])
        f.write(line)
        size += len(line)
PY
echo "capture: $(du -m "$work/big.cap" | cut -f1) MB"

measure() {
  local label=$1 program=$2
  /usr/bin/time -f "%e %M" -o "$work/time" "$program" -p "replay:$work/big.cap" status >/dev/null || true
  read -r seconds kb <"$work/time"
  printf '%-7s dvs-ctl status: %s s, peak rss %d MB\n' "$label" "$seconds" $((kb / 1024))
}
[ -n "${DVS_BEFORE_CTL:-}" ] && measure before "$DVS_BEFORE_CTL"
measure after "$ctl"

DVS_CAPTURE="$work/big.cap" "$DVS_BUILD_DIR/bench/bench_capture" --benchmark_min_time=0.1
