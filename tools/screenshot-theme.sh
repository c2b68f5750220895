#!/usr/bin/env bash
# Takes a screenshot of the main window's form dressed in one theme, under
# Xvfb, for a look at how the style engine draws the theme.
#   tools/screenshot-theme.sh [THEME] [OUT.png]   (default: black, build/theme-black.png)
set -euo pipefail
cd "$(dirname "$0")/.."
theme=${1:-black}
out=$(realpath -m "${2:-build/theme-$theme.png}")

if [ -z "${DISPLAY_READY:-}" ]; then
  bash tools/setup.sh
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target theme-preview >/dev/null
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$theme" "$out"
fi

build/tools/theme-preview/theme-preview "$theme" &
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
