#!/usr/bin/env bash
# What Linux can check of the Windows build: the configure step finds every
# bundled asset without Debian paths (the icon font from the tree, Qt's
# catalogues from a Qt translations folder elsewhere, as a Windows Qt
# installation has them) and the bundle builds; then CPack's NSIS generator
# writes the installer script and runs makensis on it. The binaries inside
# that installer are Linux ones: windeployqt and the Windows programs exist
# only on Windows.
#   tools/windows-check.sh            (build-windows-check/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh release
dir=build-windows-check
rm -rf "$dir"
mkdir -p "$dir/qt/translations"
cp /usr/share/qt5/translations/*_zh_CN.qm "$dir/qt/translations/"

cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=OFF -DDVS_INSTALL_SERVICE=OFF -DDVS_QT_TRANSLATIONS="$PWD/$dir/qt/translations" >/dev/null
if grep -E '^DVS_[A-Z_]+:(FILE)?PATH=' "$dir/CMakeCache.txt" | grep -E '=/usr/share/(fonts|qt5)'; then
  echo "windows-check: FAIL: a bundled asset still comes from a Debian path" >&2
  exit 1
fi
cmake --build "$dir" --target dvs_resources dvs-panel dvs-module-sim
for f in qt_zh_CN.qm fontawesome-webfont.ttf; do
  grep -q "$f" "$dir/resources/bundle/resources.qrc" || { echo "windows-check: FAIL: $f not in the bundle" >&2; exit 1; }
done
echo "windows-check: the bundle builds from the tree's font and $dir/qt/translations"

cmake --build "$dir"
(cd "$dir" && cpack -G NSIS -B nsis >/dev/null)
script=$(find "$dir/nsis" -name project.nsi | head -n1)
grep -q 'DVS Control Panel' "$script"
ls "$dir"/nsis/dvs-panel-*.exe
echo "windows-check: NSIS script $script written and compiled by makensis (with Linux binaries inside)"
