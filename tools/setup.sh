#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the panel
# need. Idempotent: asks apt only for what is missing, and says nothing when
# everything is already there.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ ninja-build pkg-config python3
  qtbase5-dev libqt5serialport5-dev qttools5-dev-tools
  # the trend chart: Qwt, and the two Qt modules its pkg-config file asks for
  libqwt-qt5-dev libqt5svg5-dev libqt5opengl5-dev
  # bundled assets: Qt's own Chinese translation; the stand-ins for the Windows font the
  # window asks for: a Latin font that draws "℃" and a compact CJK font for the captions
  qttranslations5-l10n fonts-dejavu-core fonts-wqy-microhei
  # a CJK font with a "℃" that draws, where the stand-ins are missing; and the locales the
  # glyph test runs in
  fonts-noto-cjk locales
  # tests, screenshots, fuzzing and benchmarks
  xvfb xdotool imagemagick libx11-dev
  clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
  procps
  # the TCP transport is tested against a real serial device server
  ser2net
  # dvs-ctl's manual page (written from its --help) and its start-to-exit benchmark
  help2man hyperfine
  # the release: manual pages, the Debian package and its checks, the Windows installer script
  dpkg-dev fakeroot file lintian desktop-file-utils appstream nsis
)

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
