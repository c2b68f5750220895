#!/usr/bin/env bash
# Start-up of the real program under Xvfb: time from process start to its
# window mapped, and resident memory half a second after that.
#   tools/measure-startup.sh [runs]     default 9; prints each run and the medians
source "$(dirname "$0")/lib.sh"
dvs_under_xvfb || dvs_rerun_under_xvfb 1280x1024 "$@"
runs=${1:-9}
build=$DVS_BUILD_DIR
dvs_build dvs-panel startup-probe
unset QT_QPA_PLATFORM DVS_EXTRA_PORTS
pin=("${dvs_pin[@]}")

results=$(mktemp)
trap 'rm -f "$results"' EXIT
# One run first, not counted, so that every counted run finds the files in the page cache.
"$build/tools/startup-probe/startup-probe" "DVS上位机软件" "${pin[@]}" "$build/app/dvs-panel" >/dev/null
for n in $(seq "$runs"); do
  line=$("$build/tools/startup-probe/startup-probe" "DVS上位机软件" "${pin[@]}" "$build/app/dvs-panel")
  echo "run $n: $line"
  echo "$line" >>"$results"
done
median() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$results" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "median of $runs runs: window shown after $(median shown_ms) ms, resident memory $(median rss_kb) kB"
