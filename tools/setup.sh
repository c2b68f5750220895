#!/usr/bin/env bash
# Installs the Debian packages that are missing. Idempotent: asks apt only for
# what is missing, and says nothing when everything is already there.
#   tools/setup.sh            what the README's two commands need: building
#                             the tree, running the panel, every test (also
#                             the sanitizer build, which g++ makes)
#   tools/setup.sh GROUP...   that, and what one other script needs:
#     release  the Debian package and its checks, the Windows installer script
#              (tools/package-check.sh, tools/windows-check.sh)
#     fuzz     the clang fuzz target (tools/fuzz.sh)
#     shots    the screenshot scripts (tools/screenshot-*.sh)
#     bench    the Google Benchmark programs in bench/, tools/bench-ctl.sh and
#              tools/bench-capture.sh, and cutecom, the serial terminal the
#              panel's start-up is timed beside
#     browser  the fleet page in headless Chromium through Selenium
#              (tools/test-browser.sh, bench/fleet-page/)
#     prometheus  Prometheus, promtool and amtool for tools/test-prometheus.sh
set -euo pipefail

PACKAGES=(
  # build (make: CMake's default generator, which a test builds the tree with)
  cmake g++ ninja-build make pkg-config python3
  qtbase5-dev libqt5serialport5-dev qttools5-dev-tools
  # the trend chart: Qwt, and the two Qt modules its pkg-config file asks for
  libqwt-qt5-dev libqt5svg5-dev libqt5opengl5-dev
  # bundled assets: Qt's own Chinese translation; the stand-ins for the Windows font the
  # window asks for: a Latin font that draws "℃" and a compact CJK font for the captions
  qttranslations5-l10n fonts-dejavu-core fonts-wqy-microhei
  # the locales the glyph and language tests run in
  locales
  # tests: the program under a real X server (xclose needs Xlib; xvfb-run needs xauth,
  # which xvfb only recommends), dvs-ctl's manual page against its --help
  xvfb xauth xdotool libx11-dev procps help2man
  # the TCP transport is tested against a real serial device server
  ser2net
  # the layers' picture (docs/architecture.svg), drawn again by a test: Graphviz's tred and dot
  graphviz
  # dvs-bridge: Debian's MQTT client library, OpenSSL to tell why a broker's certificate
  # does not verify; its tests start a real broker with a password file (mosquitto_passwd)
  # and certificates (openssl); the service's unit is rated by systemd-analyze (systemd)
  libmosquitto-dev libssl-dev mosquitto mosquitto-clients openssl systemd
  # the fleet page's logic is tested under Node's own test runner
  nodejs
)

declare -A GROUP_PACKAGES=(
  [release]="dpkg-dev fakeroot file lintian desktop-file-utils appstream nsis"
  [fuzz]="clang libclang-rt-14-dev"
  [shots]="imagemagick"
  [bench]="libbenchmark-dev hyperfine time cutecom bc curl"
  [browser]="chromium chromium-driver python3-selenium python3-paho-mqtt"
  [prometheus]="prometheus prometheus-alertmanager curl"
)
for group in "$@"; do
  if [ -z "${GROUP_PACKAGES[$group]+set}" ]; then
    echo "setup: no package group \"$group\" (${!GROUP_PACKAGES[*]})" >&2
    exit 64
  fi
  read -ra more <<<"${GROUP_PACKAGES[$group]}"
  PACKAGES+=("${more[@]}")
done

LOCALES=(zh_CN.UTF-8 en_US.UTF-8)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# `locale -a` spells them in lower case without the dash: zh_CN.utf8.
for l in "${LOCALES[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "${l%%.*}.utf8"; then
    echo "setup: generating the locale $l"
    $SUDO localedef -i "${l%%.*}" -f UTF-8 "$l"
  fi
done
