#!/usr/bin/env bash
# Line-rate soak: the real window (offscreen) with its port open to the
# simulated module flooding status frames at the paced line rate.
#   tools/soak.sh [seconds] [form...]     seconds per form, default 60
# Forms: clean (whole frames), garbage (random bytes between frames), split
# (every frame written in two parts); default all three, in that order.
# DVS_BUILD_DIR picks another build (build-asan for the sanitizer build).
# Per form it prints frames sent and shown, CPU in % of one core, resident
# memory at start and end, and how often the log was painted. Exits non-zero
# when a frame is lost (one frame in flight when the module stops is
# allowed), the window does not end on the last frame, or a program fails;
# CPU and memory beyond their targets (5 %, 1 MB growth) are reported, not
# failed, since they depend on the machine's load. With the chart open it
# prints the chart's pictures a second, as the chart counts them.
# Then tools/key-latency.sh times a key to the wire, idle and under the flood
# (DVS_SOAK_KEYS=0 leaves it out; DVS_KEY_PANEL names another build's panel).
source "$(dirname "$0")/lib.sh"

seconds=${1:-60}
shift || true
forms=("$@")
[ ${#forms[@]} -eq 0 ] && forms=(clean garbage split)
build=$DVS_BUILD_DIR
# DVS_SOAK_OPTIONS passes the driver's options: "--chart" keeps the trend chart
# open ("--chart=SPAN" at a span: 0 for 1 min to 3 for 8 h), "--record=FILE" records to FILE (its row count is printed),
# "--limit-all" puts all four limits on every reading, "--limit-median" a hi
# limit at each reading's median (every alarm chatters; the journal's size is
# printed), "--chatter-limit=N" the alarms' chatter limit (0: none chatters),
# "--fill" fills the chart's span with line-rate frames first, "--frame-lines"
# turns the per-frame debug lines on (as --verbose does) and counts by them.
read -r -a driver_options <<<"${DVS_SOAK_OPTIONS:-}"
drain_ms=500
cpu_target=5
rss_growth_target_kb=1024

dvs_build dvs-module-sim soak-driver
# DVS_SOAK_DRIVER runs another build of the driver (a before-and-after comparison).
driver=${DVS_SOAK_DRIVER:-$build/bench/soak-driver/soak-driver}
pin=("${dvs_pin[@]}")

work=$(mktemp -d)
sim_pid=""
driver_pid=""
cleanup() {
  for pid in $driver_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# soak FORM: one run; prints its figures, returns 1 when a frame was lost.
soak() {
  local form=$1 switch=()
  case $form in
    clean) ;;
    garbage|split) switch=(--$form) ;;
    *) echo "soak: unknown form $form" >&2; return 2 ;;
  esac
  local started=0
  dvs_start_sim "$work/sim.out" --quiet --flood "${switch[@]}" && started=1
  sim_pid=$dvs_sim_pid
  local pty=$dvs_sim_pty
  [ $started -eq 1 ] || { echo "soak: the simulator gave no device"; cat "$work/sim.out"; return 2; }

  DVS_EXTRA_PORTS=$pty QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=$work \
    "${pin[@]}" "$driver" $((seconds + 30)) "$drain_ms" "${driver_options[@]}" >"$work/driver.out" 2>"$work/driver.err" &
  driver_pid=$!
  sleep "$seconds"
  # The module stops first; the window drains what is in flight, then reports.
  dvs_stop_sim
  sim_pid=""
  local status=0
  wait "$driver_pid" || status=$?
  driver_pid=""
  if [ $status -ne 0 ]; then
    echo "soak: the driver failed ($status)"; tail -n5 "$work/driver.err"; return 2
  fi

  local sent shown cpu rss_start rss_end
  sent=$(sed -n 's/.*sent \([0-9]*\) status frames.*/\1/p' "$work/sim.out" | tail -n1)
  read -r shown cpu rss_start rss_end < <(sed -n \
    's/^shown \([0-9]*\) status frames; cpu \([0-9.]*\) % .*rss \([0-9]*\) kB at start, \([0-9]*\) kB at end$/\1 \2 \3 \4/p' \
    "$work/driver.out")
  [ -n "$sent" ] && [ -n "$shown" ] || { echo "soak: no figures"; cat "$work/sim.out" "$work/driver.out"; return 2; }
  local paints last
  read -r paints last < <(sed -n 's/^painted the log \([0-9]*\) times; the window ends on the last frame: \([a-z]*\)$/\1 \2/p' \
    "$work/driver.out")
  printf '%-8s %ss: sent %s, shown %s; cpu %s %% of one core; rss %s kB -> %s kB (%+d kB); log painted %s times\n' \
    "$form" "$seconds" "$sent" "$shown" "$cpu" "$rss_start" "$rss_end" $((rss_end - rss_start)) "$paints"
  sed -n 's/^recorded/  recorded/p; s/^journal/  journal/p' "$work/driver.out"
  sed -n 's/^chart:/  chart:/p' "$work/driver.out"
  awk -v c="$cpu" -v t="$cpu_target" 'BEGIN { exit !(c > t) }' && echo "  cpu above its target of $cpu_target %"
  [ $((rss_end - rss_start)) -ge $rss_growth_target_kb ] && echo "  memory grew by 1 MB or more"
  if [ "$last" != yes ]; then
    echo "  FAIL: the window does not end on the last frame"
    return 1
  fi
  local lost=$((sent - shown))
  if [ "$lost" -gt 1 ] || [ "$lost" -lt 0 ]; then
    echo "  FAIL: $lost of $sent frames not shown"
    return 1
  fi
  return 0
}

failed=0
for form in "${forms[@]}"; do
  soak "$form" || failed=1
done
if [ "${DVS_SOAK_KEYS:-1}" != 0 ]; then
  bash tools/key-latency.sh "${DVS_KEY_PRESSES:-20}" || failed=1
fi
exit $failed
