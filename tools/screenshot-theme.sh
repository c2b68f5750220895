#!/usr/bin/env bash
# Takes a screenshot of the main window's form dressed in one theme, under
# Xvfb, for a look at how the style engine draws the theme.
#   tools/screenshot-theme.sh [THEME] [OUT.png]   (default: black, build/theme-black.png)
source "$(dirname "$0")/lib.sh"
theme=${1:-black}
out=$(realpath -m "${2:-$DVS_BUILD_DIR/theme-$theme.png}")

dvs_shots_under_xvfb theme-preview 1280x800 "$theme" "$out"

"$DVS_BUILD_DIR"/tools/theme-preview/theme-preview "$theme" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# Wait for the window to be mapped, then give it a moment to paint.
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "theme-preview" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
import -window root "$out"
echo "screenshot: $out"
