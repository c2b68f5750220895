#!/usr/bin/env bash
# Takes the README's picture of a recording's review: under Xvfb dvs-ctl
# records the simulated module twice, with a pause between (a gap), while
# its laser temperature climbs and its Raman power falls; dvs-panel --review
# opens both recordings on one time axis, a click places cursor A, and the
# review window is saved.
#   tools/screenshot-review.sh [OUT.png]   (default docs/review.png)
source "$(dirname "$0")/lib.sh"

out=$(realpath -m "${1:-docs/review.png}")
mkdir -p "$(dirname "$out")"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim dvs-ctl" 1400x1100 "$out"

work=$(mktemp -d)
cleanup() {
  kill "${panel_pid:-}" 2>/dev/null || true
  dvs_stop_sim
  rm -rf "$work"
}
trap cleanup EXIT
dvs_start_sim "$work/sim.out" --quiet --ramp laser_temperature_C:25:70:30 --ramp raman_power_dBm:-10:-25:50
ctl=("$DVS_BUILD_DIR"/ctl/dvs-ctl -p "$dvs_sim_pty" watch --interval 0.02)
"${ctl[@]}" --duration 25 --csv "$work/first.csv"
sleep 6
"${ctl[@]}" --duration 25 --csv "$work/second.csv"

"$DVS_BUILD_DIR"/app/dvs-panel --review "$work/first.csv" "$work/second.csv" 2>/dev/null &
panel_pid=$!
win=$(xdotool search --sync --onlyvisible --name "记录回看" | tail -n1)
xdotool windowmove --sync "$win" 0 0
sleep 1 # the first paint
# A click in the temperature plot, a third of the way along, takes cursor A.
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y, WIDTH, HEIGHT
xdotool mousemove --window "$win" $((WIDTH / 3)) 260 click 1
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out"
echo "screenshot-review: wrote $out"
