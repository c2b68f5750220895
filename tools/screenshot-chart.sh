#!/usr/bin/env bash
# Takes the README's picture of the trend chart: under Xvfb it starts the
# simulated module and the panel, opens the simulator's device, switches on
# auto refresh, opens the chart and switches the pumps on one after another
# over a few minutes, then saves the chart window.
#   tools/screenshot-chart.sh [OUT.png] [MINUTES]   (default docs/trend.png, 3)
source "$(dirname "$0")/lib.sh"

out=$(realpath -m "${1:-docs/trend.png}")
minutes=${2:-3}
mkdir -p "$(dirname "$out")"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim" 2200x860 "$out" "$minutes"

trap dvs_stop_panel_beside_sim EXIT
dvs_start_panel_beside_sim --quiet
win=$dvs_panel_window

dvs_choose_last_port "$win"
dvs_click_panel "$win" open
dvs_click_panel "$win" params
dvs_click_panel "$win" autoRefresh
dvs_click_panel "$win" trend
chart=$(xdotool search --sync --onlyvisible --name "趋势图" | tail -n1)
xdotool windowmove --sync "$chart" 1100 0 # beside the panel, whose buttons are clicked on

# A pump at the start and then one per step, so that the curves move.
pumps=(laserPump ramanPump probePump pulsePump)
step=$((minutes * 60 / ${#pumps[@]}))
for pump in "${pumps[@]}"; do
  dvs_click_panel "$win" "$pump"
  sleep "$step"
done
eval "$(xdotool getwindowgeometry --shell "$chart")" # X, Y, WIDTH, HEIGHT
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out"
echo "screenshot-chart: wrote $out"
