#!/usr/bin/env bash
# Builds the Debian package from a clean build directory and checks it the way
# a user's machine meets it: the desktop entry and AppStream data validate,
# lintian finds no error, apt installs it, the programs answer from /usr/bin,
# the installed panel opens the installed simulator's port and refreshes once
# under Xvfb and exits 0 when its window is closed; the bridge's service
# comes with its unit (systemd-analyze verify), its conffile and its system
# user in dialout; a purge leaves nothing of the package in /usr, no unit, no
# configuration and no user. Needs root (or sudo) for apt.
#   tools/package-check.sh             (build-package/)
source "$(dirname "$0")/lib.sh"

# The window part, run by the script itself under xvfb-run (see below).
if [ "${1:-}" = "--drive-window" ]; then
  xclose=$2
  unset QT_QPA_PLATFORM
  sim_log=$(mktemp)
  trap 'kill "${dvs_sim_pid:-}" "${panel_pid:-}" 2>/dev/null || true; rm -f "$sim_log"' EXIT
  DVS_SIM_PROGRAM=/usr/bin/dvs-module-sim dvs_start_sim "$sim_log" || { echo "package-check: FAIL: no simulator" >&2; exit 1; }
  device=$dvs_sim_pty
  DVS_EXTRA_PORTS=$device /usr/bin/dvs-panel --lang zh & # the points below are those of the Chinese form
  panel_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name 'DVS上位机软件' | head -n1 || true)
  [ -n "$win" ] || { echo "package-check: FAIL: no window" >&2; exit 1; }
  sleep 1 # the first paint
  dvs_choose_last_port "$win" # the simulator's device
  dvs_click_panel "$win" open 0.5
  dvs_click_panel "$win" refresh 0.5
  for _ in $(seq 100); do grep -q "query status" "$sim_log" && break; sleep 0.1; done
  if ! grep -q "query status" "$sim_log"; then
    echo "package-check: FAIL: the simulator got no status query; it printed:" >&2
    cat "$sim_log" >&2
    exit 1
  fi
  "$xclose" "$win"
  timeout 20 tail --pid="$panel_pid" -f /dev/null || { echo "package-check: FAIL: the panel did not exit" >&2; exit 1; }
  status=0
  wait "$panel_pid" || status=$?
  echo "package-check: the installed panel opened $device, refreshed once and exited with $status"
  exit "$status"
fi

bash tools/setup.sh release
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
dir=build-package
rm -rf "$dir"

# Debian's hardening flags, as dpkg-buildpackage hands them to a build.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/dvs-panel_*.deb)
echo "package-check: built $deb"

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
# Errors fail; warnings are shown (packaging/README.md lists those left and why).
lintian --fail-on error --display-level ">=warning" "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "package-check: FAIL: lintian reports errors" >&2; exit 1; }

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
files=$(dpkg-query -L dvs-panel)
for expected in /usr/bin/dvs-panel /usr/bin/dvs-ctl /usr/bin/dvs-module-sim /usr/share/man/man1/dvs-ctl.1.gz \
  /usr/share/doc/dvs-panel/LICENSE /usr/share/doc/dvs-panel/README; do
  grep -qx "$expected" <<<"$files" || { echo "package-check: FAIL: the package has no $expected" >&2; exit 1; }
done
/usr/bin/dvs-ctl --version

# The bridge: a template unit, a conffile, its own system user in dialout.
for expected in /usr/bin/dvs-bridge /lib/systemd/system/dvs-bridge@.service /etc/dvs/bridge.conf \
  /usr/share/man/man1/dvs-bridge.1.gz /usr/share/doc/dvs-panel/mqtt.md; do
  grep -qx "$expected" <<<"$files" || { echo "package-check: FAIL: the package has no $expected" >&2; exit 1; }
done
dpkg-query -W -f='${Conffiles}\n' dvs-panel | grep -q '^ /etc/dvs/bridge.conf ' ||
  { echo "package-check: FAIL: /etc/dvs/bridge.conf is no conffile" >&2; exit 1; }
id -nG dvs-bridge | grep -qw dialout || { echo "package-check: FAIL: no system user dvs-bridge in dialout" >&2; exit 1; }
[ "$(getent passwd dvs-bridge | cut -d: -f7)" = /usr/sbin/nologin ] ||
  { echo "package-check: FAIL: dvs-bridge may log in" >&2; exit 1; }
unit_dir=$(mktemp -d)
cp /lib/systemd/system/dvs-bridge@.service "$unit_dir/dvs-bridge@ttyUSB0.service"
if ! SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$unit_dir/dvs-bridge@ttyUSB0.service"; then
  rm -rf "$unit_dir"
  echo "package-check: FAIL: systemd-analyze rejects the bridge's unit" >&2
  exit 1
fi
rm -rf "$unit_dir"
runuser -u dvs-bridge -- /usr/bin/dvs-bridge --version
# The installed configuration names no module: the bridge says so and ends with 64.
status=0
runuser -u dvs-bridge -- /usr/bin/dvs-bridge --port ttyUSB0 2>/dev/null || status=$?
[ "$status" -eq 64 ] || { echo "package-check: FAIL: an unconfigured bridge ended with $status, not 64" >&2; exit 1; }
/usr/bin/dvs-module-sim --help >/dev/null
QT_QPA_PLATFORM=offscreen /usr/bin/dvs-panel --version

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$DVS_SCRIPT" --drive-window "$PWD/$dir/tools/xclose/xclose"

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq dvs-panel >/dev/null
left=()
while read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
done < <(grep '^/usr/' <<<"$files")
left+=($(find /usr -name '*dvs-panel*' -o -name '*DvsPanel*' -o -name 'dvs-module-sim*' -o -name 'dvs-ctl*' \
  -o -name 'dvs-bridge*' 2>/dev/null))
for path in /lib/systemd/system/dvs-bridge@.service /etc/dvs; do
  [ -e "$path" ] && left+=("$path")
done
getent passwd dvs-bridge >/dev/null && left+=("the user dvs-bridge")
if [ ${#left[@]} -gt 0 ]; then
  echo "package-check: FAIL: left after the purge: ${left[*]}" >&2
  exit 1
fi
echo "package-check: installed, ran and purged; nothing left in /usr, no unit, configuration or user of the bridge"
