#!/usr/bin/env bash
# Key to wire: under Xvfb, the real panel on a line through `key-wire`, which
# presses space on "单次刷新" through the X server and times the status query
# that reaches the far side of the line. Idle (the module answers each query)
# and under the flood (the module sends status frames at the line's rate).
#   tools/key-latency.sh [presses] [form...]     default 20 presses, forms idle flood
# DVS_KEY_PANEL runs another build of the panel (a before-and-after comparison).
# tools/soak.sh runs it after its own forms, so the two are measured together.
# Per form it prints the median, minimum and maximum in ms.
source "$(dirname "$0")/lib.sh"

presses=${1:-20}
shift || true
forms=("$@")
[ ${#forms[@]} -eq 0 ] && forms=(idle flood)
build=$DVS_BUILD_DIR
if ! dvs_under_xvfb; then
  dvs_build dvs-panel dvs-module-sim key-wire
  dvs_rerun_under_xvfb 1280x800 "$presses" "${forms[@]}"
fi
panel=$(realpath "${DVS_KEY_PANEL:-$build/app/dvs-panel}")
pin=("${dvs_pin[@]}")
unset QT_QPA_PLATFORM

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  exec 4>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# measure FORM: one run, prints its line.
measure() {
  local form=$1 switch=()
  [ "$form" = flood ] && switch=(--flood)
  dvs_start_sim "$work/sim.out" --quiet "${switch[@]}" || { echo "key-latency: no device from the simulator"; return 2; }
  local sim_pid=$dvs_sim_pid
  pids=("$sim_pid")
  rm -f "$work/go"
  mkfifo "$work/go"
  "$build/bench/key-wire/key-wire" "$dvs_sim_pty" "$presses" <"$work/go" >"$work/wire.out" 2>&1 &
  local wire_pid=$!
  pids+=("$wire_pid")
  exec 4>"$work/go"
  local line=""
  for _ in $(seq 100); do
    line=$(sed -n 's/^line //p' "$work/wire.out")
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || { echo "key-latency: key-wire gave no line"; cat "$work/wire.out"; return 2; }
  XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data DVS_EXTRA_PORTS=$line \
    "${pin[@]}" "$panel" >/dev/null 2>&1 &
  local panel_pid=$!
  pids+=("$panel_pid")
  local win
  win=$(timeout 60 xdotool search --sync --onlyvisible --name 'DVS上位机软件' | head -n1)
  sleep 1 # the first paint
  dvs_choose_last_port "$win"
  dvs_click_panel "$win" open
  # The click gives the button the keyboard's focus (and starts a flood).
  dvs_click_panel "$win" refresh 2
  xdotool windowfocus --sync "$win"
  echo go >&4
  wait "$wire_pid" || true
  exec 4>&-
  local result
  result=$(sed -n 's/^median/median/p' "$work/wire.out")
  kill "$panel_pid" "$sim_pid" 2>/dev/null || true
  wait "$panel_pid" "$sim_pid" 2>/dev/null || true
  pids=()
  [ -n "$result" ] || { echo "key-latency: $form: no result"; cat "$work/wire.out"; return 1; }
  printf '%-6s key to wire: %s\n' "$form" "$result"
}

failed=0
for form in "${forms[@]}"; do
  measure "$form" || failed=1
done
exit $failed
