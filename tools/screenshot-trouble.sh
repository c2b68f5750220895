#!/usr/bin/env bash
# Pictures of the panel on a bad day, to look at after changing how it shows
# trouble: under Xvfb, against the simulated module,
#   zh-window.png  the window under LANG=zh_CN.UTF-8 with live readings (every "℃" drawn)
#   stale.png      the simulator killed under the auto refresh: the port closed,
#                  the readings dimmed, the non-blocking notice beside the window
#   failure.png    "打开串口" on a device another program holds: the failure box and its reason
#   tools/screenshot-trouble.sh [OUTDIR]     (default build/trouble-shots)
source "$(dirname "$0")/lib.sh"

outdir=$(realpath -m "${1:-$DVS_BUILD_DIR/trouble-shots}")
mkdir -p "$outdir"
dvs_shots_under_xvfb "dvs-panel dvs-module-sim" 1280x800 "$outdir"

work=$(mktemp -d)
# The panel remembers its last port and place; not in the user's own settings.
export XDG_CONFIG_HOME=$work/config
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# start_panel EXTRA_PORTS [ENV...]: starts the panel with the (last) extra port
# chosen, as remembered from an earlier run, and sets win to its window. The
# system's ports are never chosen: on a virtual machine ttyS0 is the console.
start_panel() {
  local ports=$1
  shift
  mkdir -p "$XDG_CONFIG_HOME/dvs"
  printf '[panel]\nlastPort=%s\n' "${ports##*:}" >"$XDG_CONFIG_HOME/dvs/dvs-panel.conf"
  env "$@" DVS_EXTRA_PORTS="$ports" "$DVS_BUILD_DIR"/app/dvs-panel 2>/dev/null &
  panel_pid=$!
  pids+=("$panel_pid")
  win=$(xdotool search --sync --all --onlyvisible --pid "$panel_pid" --name "DVS" | tail -n1)
  sleep 1 # the first paint
  xdotool windowfocus --sync "$win"
}
stop_panel() { kill "$panel_pid" 2>/dev/null || true; wait "$panel_pid" 2>/dev/null || true; }

shot_window() { import -window root -crop "$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')+0+0" "$1"; }
shot_screen() { import -window root "$1"; }

# 1. The Chinese-locale window with live readings.
dvs_start_sim "$work/sim1.out" --quiet
pids+=("$dvs_sim_pid")
start_panel "$dvs_sim_pty" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
dvs_click_panel "$win" open # the port chosen last time
dvs_click_panel "$win" refresh
sleep 0.5
shot_window "$outdir/zh-window.png"

# 2. Stale: the auto refresh runs, then the module goes away.
dvs_click_panel "$win" autoRefresh
sleep 1.5
kill "$dvs_sim_pid"
sleep 1
shot_screen "$outdir/stale.png"
stop_panel

# 3. The failure box: another program holds the device (the simulator, named
# by a lock file in the toolkit's own format), so opening it fails. The device
# stays listed and chosen throughout.
dvs_start_sim "$work/sim2.out" --quiet
pids+=("$dvs_sim_pid")
lock=/run/lock/LCK..${dvs_sim_pty#/dev/}
lock=${lock//pts\//pts_}
printf '%s\ndvs-module-sim\n%s\n' "$dvs_sim_pid" "$(hostname)" >"$lock"
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work" "$lock"' EXIT
start_panel "$dvs_sim_pty" LANG=C.UTF-8 LC_ALL=C.UTF-8
dvs_click_panel "$win" open # the port chosen last time
sleep 0.5
shot_screen "$outdir/failure.png"
stop_panel

echo "screenshot-trouble: wrote $outdir/{zh-window,stale,failure}.png"
