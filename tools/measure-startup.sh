#!/usr/bin/env bash
# Start-up of the real program under Xvfb: time from process start to its
# window mapped, and resident memory half a second after that; in turns with
# CuteCom (Debian's Qt serial terminal, package cutecom), when it is there,
# as a yardstick that the machine's load moves alike.
#   tools/measure-startup.sh [runs]     default 9; prints each run and the medians
# DVS_STARTUP_PANEL runs another build of the panel (a before-and-after comparison).
# Both programs run on core 1 alone unless DVS_STARTUP_PINNED=0.
source "$(dirname "$0")/lib.sh"
dvs_under_xvfb || dvs_rerun_under_xvfb 1280x1024 "$@"
runs=${1:-9}
build=$DVS_BUILD_DIR
dvs_build dvs-panel startup-probe
unset QT_QPA_PLATFORM DVS_EXTRA_PORTS
pin=("${dvs_pin[@]}")
# DVS_STARTUP_PINNED=0 lets both programs use every core, as on the operator's
# machine, where the panel lists the serial ports on a second thread while it
# builds its window; pinned to one core (the default) that thread only takes
# turns with it.
[ "${DVS_STARTUP_PINNED:-1}" = 0 ] && pin=()
panel=${DVS_STARTUP_PANEL:-$build/app/dvs-panel}
probe=$build/tools/startup-probe/startup-probe

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# CuteCom keeps its settings in the home folder: a fresh one each run (its
# window is then titled after its default session).
cutecom_run() { HOME=$work/home XDG_CONFIG_HOME=$work/home/.config "$probe" "CuteCom - Default" "${pin[@]}" cutecom; }
yardstick=0
command -v cutecom >/dev/null && yardstick=1
# One run of each first, not counted, so that every counted run finds the files in the page cache.
"$probe" "DVS上位机软件" "${pin[@]}" "$panel" >/dev/null
[ $yardstick -eq 1 ] && cutecom_run >/dev/null
for n in $(seq "$runs"); do
  line=$("$probe" "DVS上位机软件" "${pin[@]}" "$panel")
  echo "run $n: $line"
  echo "$line" >>"$work/panel"
  if [ $yardstick -eq 1 ]; then
    line=$(cutecom_run)
    echo "run $n, cutecom: $line"
    echo "$line" >>"$work/cutecom"
  fi
done
median() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "median of $runs runs: window shown after $(median shown_ms "$work/panel") ms, resident memory $(median rss_kb "$work/panel") kB"
if [ $yardstick -eq 1 ]; then
  echo "cutecom: window shown after $(median shown_ms "$work/cutecom") ms, resident memory $(median rss_kb "$work/cutecom") kB"
  awk -v p="$(median shown_ms "$work/panel")" -v c="$(median shown_ms "$work/cutecom")" \
    'BEGIN { printf "the panel shows its window in %.2f x the time of CuteCom\n", p / c }'
fi
