# Sourced by the scripts in tools/ (never run on its own): it moves to the
# repository's root and holds the steps they share.
#   source "$(dirname "$0")/lib.sh"
set -euo pipefail

# The calling script, by a path that still holds after the cd below.
DVS_SCRIPT=$(realpath "$0")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The one build directory of the scripts; set it to use another build
# (build-asan for the sanitizer build).
DVS_BUILD_DIR=${DVS_BUILD_DIR:-build}

# dvs_setup [GROUP...]: installs the Debian packages that are missing: those
# of the README's two commands, and those of the groups named (see tools/setup.sh).
dvs_setup() { bash tools/setup.sh "$@"; }

# dvs_configure [CMAKE-ARGS...]: configures $DVS_BUILD_DIR with Ninja,
# warnings as errors as in the tests. Optimised without debugging information
# (a quarter of the compiler's time on a fresh build), at -O2 as Debian builds
# its packages: -O3's further inlining and vectorising cost compiler time that
# programs made mostly of Qt calls do not win back. CMAKE-ARGS may name
# another build type, and a build of your own keeps CMake's RelWithDebInfo.
dvs_configure() {
  cmake -S . -B "$DVS_BUILD_DIR" -G Ninja -DDVS_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "$@" >/dev/null
}

# dvs_build [TARGET...]: configures, then builds the targets named (all when
# none), quietly when targets are named.
dvs_build() {
  dvs_configure
  if [ $# -eq 0 ]; then
    cmake --build "$DVS_BUILD_DIR"
  else
    cmake --build "$DVS_BUILD_DIR" --target "$@" >/dev/null
  fi
}

# A command prefix that keeps a measured program on one core, when taskset is there.
dvs_pin=()
command -v taskset >/dev/null && dvs_pin=(taskset -c 1)

# True inside the virtual X server that dvs_rerun_under_xvfb started.
dvs_under_xvfb() { [ -n "${DVS_UNDER_XVFB:-}" ]; }

# dvs_rerun_under_xvfb WIDTHxHEIGHT [ARGS...]: runs the calling script again
# under a virtual X server of that screen size, with ARGS; does not return.
dvs_rerun_under_xvfb() {
  local screen=$1
  shift
  DVS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" bash "$DVS_SCRIPT" "$@"
}

# dvs_start_sim OUT [ARGS...]: starts the simulated module on a new
# pseudo-terminal, its output in the file OUT, and sets dvs_sim_pid and
# dvs_sim_pty (its device, the first line it prints). False when no device
# appeared within 10 s.
dvs_start_sim() {
  local out=$1
  shift
  "$DVS_BUILD_DIR/tools/sim/dvs-module-sim" --pty "$@" >"$out" 2>&1 &
  dvs_sim_pid=$!
  dvs_sim_pty=""
  for _ in $(seq 100); do
    dvs_sim_pty=$(head -n1 "$out" 2>/dev/null || true)
    [ -n "$dvs_sim_pty" ] && break
    sleep 0.1
  done
  [ -e "$dvs_sim_pty" ]
}

# Points inside the panel's widgets, from its window's top-left corner, at
# the form's natural size (1041 × 427, the same under every locale).
declare -A dvs_panel_points=(
  [portList]="57 329" [open]="150 329" [autoRefresh]="236 329" [refresh]="322 329"
  [params]="408 329" [trend]="581 329" [alarms]="667 329"
  [laserPump]="459 243" [ramanPump]="459 276" [probePump]="953 243" [pulsePump]="953 276"
)

# dvs_click_panel WINDOW NAME [PAUSE]: clicks the widget NAME (of
# dvs_panel_points) in the panel's window, then waits PAUSE s (default 0.3).
dvs_click_panel() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$1" ${dvs_panel_points[$2]} click 1
  sleep "${3:-0.3}"
}

# dvs_choose_last_port WINDOW: picks the last entry of the panel's port list
# (the extra ports come last). Keys reach the list only with the focus.
dvs_choose_last_port() {
  xdotool windowfocus --sync "$1"
  dvs_click_panel "$1" portList
  xdotool key End Return
  sleep 0.3
}
