#!/usr/bin/env bash
# CMake's default generator (Unix Makefiles) does not create the folder of a
# custom command's output, Ninja does: a generated file whose folder nobody
# made builds under Ninja and fails under make. This configures the tree with
# the default generator and writes the generated files that need no program
# of ours (compiled catalogues, compressed manual page and changelog), each
# by its own make rule, so that a missing folder fails here in seconds.
#   makefiles_create_output_folders.sh SOURCE-DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$src" -B "$work" -G "Unix Makefiles" -DBUILD_TESTING=OFF >"$work.log" 2>&1 || {
  cat "$work.log"
  rm -f "$work.log"
  exit 1
}
rm -f "$work.log"
cd "$work"
outputs=(
  "resources/CMakeFiles/big_resources_resources.dir/build.make resources/bundle/i18n/dvs-panel_en.qm"
  "resources/CMakeFiles/big_resources_resources.dir/build.make resources/bundle/image/qt_zh_CN.qm"
  "packaging/CMakeFiles/man_pages.dir/build.make packaging/man/dvs-ctl.1.gz"
  "packaging/CMakeFiles/desktop_files.dir/build.make packaging/changelog.gz"
)
status=0
for o in "${outputs[@]}"; do
  read -r rules file <<<"$o"
  if [ ! -f "$rules" ]; then
    echo "FAIL: no rules file $rules (has the target moved?)"
    status=1
    continue
  fi
  if ! make -s -f "$rules" "$file" >make.log 2>&1 || [ ! -s "$file" ]; then
    echo "FAIL: make could not write $file:"
    cat make.log
    status=1
  else
    echo "ok: $file"
  fi
done
exit "$status"
