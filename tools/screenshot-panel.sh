#!/usr/bin/env bash
# Takes the README's picture of the panel with live values: under Xvfb it
# starts the simulated module and the panel, picks the simulator's device
# (the last entry of the port list), opens it, fetches the set-points,
# switches the laser pump on and refreshes, then saves the screen.
#   tools/screenshot-panel.sh [OUT.png]     (default docs/panel.png)
# DVS_PANEL_ARGS passes options to the panel: the English picture is
#   DVS_PANEL_ARGS="--lang en" bash tools/screenshot-panel.sh docs/panel-en.png
source "$(dirname "$0")/lib.sh"

out=$(realpath -m "${1:-docs/panel.png}")
mkdir -p "$(dirname "$out")"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim" 1280x800 "$out"

read -ra panel_args <<<"${DVS_PANEL_ARGS:-}"
trap dvs_stop_panel_beside_sim EXIT
dvs_start_panel_beside_sim --quiet -- "${panel_args[@]}"
win=$dvs_panel_window

dvs_choose_last_port "$win"
dvs_click_panel "$win" open
dvs_click_panel "$win" params
dvs_click_panel "$win" laserPump
sleep 1.2 # its current reaches the set-point
dvs_click_panel "$win" refresh
sleep 0.5
import -window root -crop "$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')+0+0" "$out"
echo "screenshot-panel: wrote $out"
