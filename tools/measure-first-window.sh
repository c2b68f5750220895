#!/usr/bin/env bash
# Times the README's first command on a fresh clone: clones REV of this
# repository into a temporary folder, runs its tools/run-panel.sh under Xvfb
# and stops the clock when the panel's window shows (the packages are
# expected to be installed already). Then closes the panel.
#   tools/measure-first-window.sh [REV]      (default HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--inside-xvfb" ]; then
  clone=$2
  start=$3 # when the clone began
  (cd "$clone" && exec bash tools/run-panel.sh >"$clone.log" 2>&1) &
  run_pid=$!
  win=$(timeout 1800 xdotool search --sync --onlyvisible --name 'DVS上位机软件' | head -n1)
  end=$(date +%s.%N)
  kill "$(xdotool getwindowpid "$win")"
  wait "$run_pid" || true
  awk -v s="$start" -v e="$end" -v n="$(find "$clone/build" -name '*.o' | wc -l)" \
    'BEGIN { printf "measure-first-window: clone to window %.0f s, %d objects compiled\n", e - s, n }'
  exit 0
fi

rev=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s.%N)
git clone -q --no-checkout "$PWD" "$work/clone"
git -C "$work/clone" checkout -q "$rev"
echo "measure-first-window: ${rev:0:7}"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-xvfb "$work/clone" "$start"
