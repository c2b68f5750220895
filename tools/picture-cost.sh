#!/usr/bin/env bash
# What one picture of the window costs under the line-rate flood, in
# instructions: bench/soak-driver (the real window, offscreen) runs under
# callgrind against the simulated module flooding status frames, collecting
# only a picture's work (the window bringing its labels and log up to date,
# the layout that follows, and painting into the backing store:
# dvs::PaintPacer::paintNow, QLayout::activate, QWidgetPrivate::syncBackingStore).
# The counts are zeroed once the flood runs, so that the window's first
# showing and the caches' warm-up stay out; the total is then divided by the
# pictures, the calls of syncBackingStore.
#   tools/picture-cost.sh [seconds] [warm-up]    default 30 s measured after 30 s
# Prints the pictures and the instructions per picture; the run's profile
# stays in build/picture-cost/ for callgrind_annotate.
source "$(dirname "$0")/lib.sh"

seconds=${1:-30}
warmup=${2:-30}
dvs_build dvs-module-sim soak-driver
driver=${DVS_SOAK_DRIVER:-$DVS_BUILD_DIR/bench/soak-driver/soak-driver}
out=$DVS_BUILD_DIR/picture-cost
mkdir -p "$out"
rm -f "$out"/callgrind.out*
work=$(mktemp -d)
sim_pid=""
driver_pid=""
cleanup() {
  for pid in $driver_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

dvs_start_sim "$work/sim.out" --quiet --flood || { echo "picture-cost: the simulator gave no device"; exit 2; }
sim_pid=$dvs_sim_pid
DVS_EXTRA_PORTS=$dvs_sim_pty QT_QPA_PLATFORM=offscreen \
  valgrind --tool=callgrind --collect-atstart=no \
  --toggle-collect='dvs::PaintPacer::paintNow()' \
  --toggle-collect='QLayout::activate()' \
  --toggle-collect='QWidgetPrivate::syncBackingStore()' \
  --callgrind-out-file="$out/callgrind.out" \
  "$driver" $((warmup + seconds + 300)) 500 >"$work/driver.out" 2>"$work/driver.err" &
driver_pid=$!
sleep "$warmup"
callgrind_control -z "$driver_pid" >/dev/null 2>&1
sleep "$seconds"
# Dumped while the flood still runs: the window's answer to the module
# going away (a notice box) is no picture of the readings.
callgrind_control -d "$driver_pid" >/dev/null 2>&1
dvs_stop_sim
sim_pid=""
status=0
wait "$driver_pid" || status=$?
driver_pid=""
[ $status -eq 0 ] || { echo "picture-cost: the driver failed ($status)"; grep -v '^==' "$work/driver.err" | tail -n5; exit 2; }

# The profile's total, and the calls of syncBackingStore summed over its callers.
profile=$(ls "$out"/callgrind.out.* 2>/dev/null | head -n1)
[ -n "$profile" ] || { echo "picture-cost: callgrind wrote no dump"; exit 2; }
python3 - "$profile" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
total = int(re.search(r'^summary: (\d+)', text, re.M).group(1))
ids = set(re.findall(r'\((\d+)\) QWidgetPrivate::syncBackingStore\(\)', text))
pictures = 0
for m in re.finditer(r'^cfn=\((\d+)\).*\ncalls=(\d+)', text, re.M):
    if m.group(1) in ids:
        pictures += int(m.group(2))
if not pictures:
    sys.exit('picture-cost: no picture in the measured time')
print(f'pictures: {pictures}; instructions per picture: {total / pictures / 1e6:.2f} million ({total} in all)')
PY
echo "profile: callgrind_annotate --inclusive=yes $profile"
