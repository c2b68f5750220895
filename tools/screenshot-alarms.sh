#!/usr/bin/env bash
# Photographs the alarms under Xvfb: the simulated module's laser temperature
# ramps across hi and hihi while its Raman power sits below lo; the panel
# (with a limits file of this script's) shows the alarms, then the alarm
# list and the trend chart with the limits are taken too.
#   tools/screenshot-alarms.sh [FOLDER]   (default build/alarm-shots)
source "$(dirname "$0")/lib.sh"

out=$(realpath -m "${1:-$DVS_BUILD_DIR/alarm-shots}")
mkdir -p "$out"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim" 2200x900 "$out"

limits=$(mktemp --suffix=.json)
cat >"$limits" <<'JSON'
{
  "version": 1,
  "readings": {
    "laser_temperature_C": {"hi": 60, "hihi": 70, "deadband": 0.5},
    "raman_power_dBm": {"lo": -35},
    "module_temperature_C": {"hi": 50}
  }
}
JSON
# The journal and the settings of this run stay in a folder of its own.
home=$(mktemp -d)
export XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home
trap 'dvs_stop_panel_beside_sim; rm -rf "$limits" "$home"' EXIT
dvs_start_panel_beside_sim --quiet --ramp laser_temperature_C:50:75:20 -- --limits "$limits"
win=$dvs_panel_window
dvs_choose_last_port "$win"
dvs_click_panel "$win" open
dvs_click_panel "$win" autoRefresh
dvs_click_panel "$win" trend
chart=$(xdotool search --sync --onlyvisible --name "趋势图" | tail -n1)
xdotool windowmove --sync "$chart" 1100 0
sleep 22 # across hi, then hihi

shot() { # shot WINDOW FILE
  eval "$(xdotool getwindowgeometry --shell "$1")" # X, Y, WIDTH, HEIGHT
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/$2"
  echo "screenshot-alarms: wrote $out/$2"
}
shot "$win" panel.png
shot "$chart" chart.png
dvs_click_panel "$win" alarms
list=$(xdotool search --sync --onlyvisible --name "报警列表" | tail -n1)
xdotool windowmove --sync "$list" 0 480
sleep 0.5
shot "$list" list.png
# The list's "报警限值…" button, at its bottom right.
xdotool mousemove --window "$list" 708 295 click 1
editor=$(xdotool search --sync --onlyvisible --name "报警限值" | tail -n1)
xdotool windowmove --sync "$editor" 0 0
sleep 0.5
shot "$editor" limits.png
