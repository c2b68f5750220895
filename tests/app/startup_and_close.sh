#!/usr/bin/env bash
# startup_and_close.sh PANEL XCLOSE
# Starts the panel under Xvfb with a toolkit option and a stray argument,
# waits for its window, closes it as a window manager would and expects the
# process to exit with code 0.
set -euo pipefail
if [ -z "${DVS_UNDER_XVFB:-}" ]; then
  DVS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
panel=$1
xclose=$2
unset QT_QPA_PLATFORM

"$panel" -style fusion stray-argument &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name 'DVS上位机软件' | head -n1 || true)
if [ -z "$win" ]; then
  echo "FAIL: no window appeared"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
"$xclose" "$win"
if ! timeout 20 tail --pid="$pid" -f /dev/null; then
  echo "FAIL: the panel did not exit after its window was closed"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
status=0
wait "$pid" || status=$?
echo "panel exited with $status"
[ "$status" -eq 0 ]
