#!/usr/bin/env bash
# Takes the README's picture of a preset applied from the panel: under Xvfb
# it writes a start-up preset into a configuration folder of its own, starts
# the simulated module and the panel, opens the simulator's device, starts
# the auto refresh, presses "预设", applies the preset (Return on the chooser, the confirmation's
# "应用" by keyboard) and saves the window while the laser's ramp moves.
#   tools/screenshot-presets.sh [OUT.png]     (default docs/presets.png)
source "$(dirname "$0")/lib.sh"

out=$(realpath -m "${1:-docs/presets.png}")
mkdir -p "$(dirname "$out")"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim" 1280x800 "$out"

XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
mkdir -p "$XDG_CONFIG_HOME/dvs/presets"
cat >"$XDG_CONFIG_HOME/dvs/presets/start-up.json" <<'JSON'
{
  "version": 1,
  "name": "start-up",
  "description": "激光器先行，拉曼最后",
  "steps": [
    {"set": "laser", "mA": 160, "rate_mA_per_s": 5},
    {"pump": "laser", "on": true},
    {"set": "probe", "mA": 60, "rate_mA_per_s": 10},
    {"pump": "probe", "on": true},
    {"set": "raman", "mA": 1000, "rate_mA_per_s": 50},
    {"pump": "raman", "on": true}
  ]
}
JSON
trap 'dvs_stop_panel_beside_sim; rm -rf "$XDG_CONFIG_HOME"' EXIT
dvs_start_panel_beside_sim --quiet
win=$dvs_panel_window

dvs_choose_last_port "$win"
dvs_click_panel "$win" open
dvs_click_panel "$win" autoRefresh
dvs_click_panel "$win" presets 1
chooser=$(xdotool search --sync --onlyvisible --name "^预设$" | tail -n1)
xdotool windowfocus --sync "$chooser" key Return # "应用…", the chooser's default
sleep 1
confirm=$(xdotool search --sync --onlyvisible --name "^应用预设$" | tail -n1)
# The confirmation's default is "取消": the focus goes back to "应用" first.
xdotool windowfocus --sync "$confirm" key shift+Tab space
sleep 4 # well into the laser's ramp (from the simulator's 120 mA)
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y, WIDTH, HEIGHT
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out"
echo "screenshot-presets: wrote $out"
