#!/usr/bin/env bash
# The panel's English catalogue, translations/dvs-panel_en.ts, made from the
# sources by Qt's lupdate (the sources' texts are Chinese).
#   tools/translations.sh           updates the catalogue from the sources
#   tools/translations.sh --check   fails when the sources have texts the
#                                   catalogue lacks or no longer uses, or
#                                   when an entry has no English yet (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
catalogue=translations/dvs-panel_en.ts
# Where the operator's texts are written: the window, its form and what it shows.
sources=(panel app client device record chart alarms)

update() {
  lupdate -silent -I . -locations none -no-obsolete -source-language zh_CN -target-language en \
    "${sources[@]}" -ts "$1"
}

if [ "${1:-}" != "--check" ]; then
  update "$catalogue"
  echo "translations: $(grep -c '<message>' "$catalogue") texts; unfinished: $(grep -c 'type="unfinished"' "$catalogue" || true)"
  exit 0
fi

copy=$(mktemp --suffix=.ts)
trap 'rm -f "$copy"' EXIT
cp "$catalogue" "$copy"
update "$copy"
status=0
if ! diff -u "$catalogue" "$copy"; then
  echo "translations: FAIL: the sources' texts differ from $catalogue (run bash tools/translations.sh)" >&2
  status=1
fi
if grep -n -E 'type="(unfinished|obsolete|vanished)"' "$catalogue"; then
  echo "translations: FAIL: entries above have no English or are no longer used" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "translations: $(grep -c '<message>' "$catalogue") texts, all in English, none obsolete"
exit "$status"
