#!/usr/bin/env bash
# The panel's English catalogue, translations/dvs-panel_en.ts, made from the
# sources by Qt's lupdate (the sources' texts are Chinese), and the limits
# file's Chinese one, translations/dvs-limits_zh_CN.ts (its texts are English).
#   tools/translations.sh           updates the catalogue from the sources
#   tools/translations.sh --check   fails when the sources have texts the
#                                   catalogue lacks or no longer uses, or
#                                   when an entry has no English yet (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
catalogue=translations/dvs-panel_en.ts
# The limits file's texts, written in English (dvs-ctl's and the bridge's
# language), have a Chinese catalogue of their own for the window, with those
# of a file that cannot be read.
limits_catalogue=translations/dvs-limits_zh_CN.ts
limits_sources=(alarms/limitsfile.cpp alarms/alarmlimits.cpp device/regularfile.cpp)
# Where the operator's texts are written: the window, its form and what it shows.
sources=(panel app client record chart)
for file in alarms/*.h alarms/*.cpp device/*.h device/*.cpp; do
  [[ " ${limits_sources[*]} " == *" $file "* ]] || sources+=("$file")
done

update() {
  lupdate -silent -I . -locations none -no-obsolete -source-language zh_CN -target-language en \
    "${sources[@]}" -ts "$1"
  lupdate -silent -I . -locations none -no-obsolete -source-language en -target-language zh_CN \
    "${limits_sources[@]}" -ts "$2"
}

if [ "${1:-}" != "--check" ]; then
  update "$catalogue" "$limits_catalogue"
  for file in "$catalogue" "$limits_catalogue"; do
    echo "translations: $file: $(grep -c '<message>' "$file") texts; unfinished: $(grep -c 'type="unfinished"' "$file" || true)"
  done
  exit 0
fi

copy=$(mktemp --suffix=.ts)
limits_copy=$(mktemp --suffix=.ts)
trap 'rm -f "$copy" "$limits_copy"' EXIT
cp "$catalogue" "$copy"
cp "$limits_catalogue" "$limits_copy"
update "$copy" "$limits_copy"
status=0
for pair in "$catalogue:$copy" "$limits_catalogue:$limits_copy"; do
  if ! diff -u "${pair%%:*}" "${pair#*:}"; then
    echo "translations: FAIL: the sources' texts differ from ${pair%%:*} (run bash tools/translations.sh)" >&2
    status=1
  fi
done
if grep -n -E 'type="(unfinished|obsolete|vanished)"' "$catalogue" "$limits_catalogue"; then
  echo "translations: FAIL: entries above have no translation or are no longer used" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "translations: $(grep -c '<message>' "$catalogue") texts in English," \
  "$(grep -c '<message>' "$limits_catalogue") of the limits file in Chinese, none obsolete"
exit "$status"
