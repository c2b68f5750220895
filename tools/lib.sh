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

# dvs_start_sim OUT [ARGS...]: the one way the scripts start the simulated
# module: on a new pseudo-terminal, with ARGS, its output in the file OUT. Sets
# dvs_sim_pid and dvs_sim_pty (its device, the first line it prints). False
# when no device appeared within 10 s. DVS_SIM_PROGRAM names another program
# than the build's (an installed one).
dvs_start_sim() {
  local out=$1
  shift
  "${DVS_SIM_PROGRAM:-$DVS_BUILD_DIR/sim/dvs-module-sim}" --pty "$@" >"$out" 2>&1 &
  dvs_sim_pid=$!
  dvs_sim_pty=""
  for _ in $(seq 100); do
    dvs_sim_pty=$(head -n1 "$out" 2>/dev/null || true)
    [ -n "$dvs_sim_pty" ] && break
    sleep 0.1
  done
  [ -e "$dvs_sim_pty" ]
}

# dvs_stop_sim: stops the simulator of dvs_start_sim, which writes its summary
# line to its output as it ends, and waits for it.
dvs_stop_sim() {
  kill -TERM "$dvs_sim_pid" 2>/dev/null || true
  wait "$dvs_sim_pid" 2>/dev/null || true
}

# dvs_shots_under_xvfb "TARGET..." WIDTHxHEIGHT [ARGS...]: the start of the
# screenshot scripts. Outside the virtual X server it installs the shots
# group, builds the targets named and runs the calling script again under
# Xvfb of that screen size with ARGS (it does not return); inside, it returns.
dvs_shots_under_xvfb() {
  dvs_under_xvfb && return 0
  local targets
  read -ra targets <<<"$1"
  shift
  dvs_setup shots
  dvs_build "${targets[@]}"
  dvs_rerun_under_xvfb "$@"
}

# dvs_start_panel_beside_sim [SIM-ARGS...] [-- PANEL-ARGS...]: starts the
# simulated module and the panel with the simulator's device as its last extra
# port, and waits for the panel's first paint. Sets what dvs_start_sim sets,
# dvs_panel_pid and dvs_panel_window. Stop both with dvs_stop_panel_beside_sim
# (in the caller's EXIT trap).
dvs_start_panel_beside_sim() {
  local sim_args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    sim_args+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  dvs_sim_out=$(mktemp)
  if ! dvs_start_sim "$dvs_sim_out" "${sim_args[@]}"; then
    echo "$(basename "$DVS_SCRIPT"): the simulated module gave no device" >&2
    return 1
  fi
  DVS_EXTRA_PORTS=$dvs_sim_pty "$DVS_BUILD_DIR"/app/dvs-panel "$@" 2>/dev/null &
  dvs_panel_pid=$!
  dvs_panel_window=$(xdotool search --sync --onlyvisible --name "DVS" | tail -n1)
  sleep 1 # the first paint
}

dvs_stop_panel_beside_sim() {
  kill "${dvs_panel_pid:-}" "${dvs_sim_pid:-}" 2>/dev/null || true
  rm -f "${dvs_sim_out:-}"
}

# Points inside the panel's widgets, from its window's top-left corner, at
# the form's natural size (1041 × 427, the same under every locale). The
# set-point rows are laid out by their captions: the laser's and the Raman's
# pumps are hit in both languages, the two EDFAs' pumps and the presets in
# Chinese.
declare -A dvs_panel_points=(
  [portList]="57 329" [open]="150 329" [autoRefresh]="236 329" [refresh]="322 329"
  [params]="408 329" [trend]="581 329" [alarms]="667 329"
  [laserPump]="378 243" [ramanPump]="378 276" [probePump]="763 243" [pulsePump]="763 276"
  [presets]="849 243" [presetStop]="849 243"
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
