#!/usr/bin/env bash
# Photographs the kit's dialogs under the black theme on a virtual X server:
# each message type, the input dialog empty and filled in (accepted with
# Alt+O), and the message dialog before and after being dragged by its title
# bar. The others are closed by clicking their close cross, as a user would.
#   tools/screenshot-kit.sh [output directory, default build/kit-shots]
source "$(dirname "$0")/lib.sh"
out=$(realpath -m "${1:-$DVS_BUILD_DIR/kit-shots}")
dvs_shots_under_xvfb kit-demo 1024x768 "$out"
mkdir -p "$out"

demo=$DVS_BUILD_DIR/tools/kit-demo/kit-demo

# Starts the demo in mode $1, its output going to $2.txt (default $1.txt), and
# waits for its window; sets $pid and $win.
start_demo() {
  "$demo" "$1" >"$out/${2:-$1}.txt" &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --classname kit-demo | head -n1)
  sleep 0.5 # let the first frame be drawn
}

# Clicks the close cross at the right end of the title bar and waits for the exit.
close_demo() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + WIDTH - 20)) $((Y + 14)) click 1
  wait "$pid"
}

for mode in info question error input; do
  start_demo "$mode"
  import -window root "$out/$mode.png"
  close_demo
done

# Type a name with spaces around it and accept with Alt+O: the value comes back trimmed.
start_demo input typed
xdotool windowfocus --sync "$win" type "  COM3  "
sleep 0.3
import -window root "$out/typed.png"
xdotool key alt+o
wait "$pid"

# Drag the message dialog by its title: press on the title, move, release.
start_demo question drag
import -window root "$out/drag-before.png"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 80)) $((Y + 14)) mousedown 1
xdotool mousemove $((X + 120)) $((Y + 60))
xdotool mousemove $((X - 300)) $((Y - 200)) mouseup 1
sleep 0.3
import -window root "$out/drag-after.png"
close_demo

echo "screenshots in $out:"
for f in "$out"/*.txt; do
  echo "  $(basename "$f" .txt): $(cat "$f")"
done
