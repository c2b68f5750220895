#!/usr/bin/env bash
# Fails when a top-level folder of the source tree (build directories and
# hidden ones aside) has no "- `NAME/`" entry in the README's "## Layout".
set -euo pipefail
root=${1:?usage: readme_lists_every_folder.sh SOURCE_DIR}
layout=$(sed -n '/^## Layout$/,/^## /p' "$root/README.md")
[ -n "$layout" ] || { echo "README.md has no '## Layout' section"; exit 1; }
missing=0
for dir in "$root"/*/; do
  name=$(basename "$dir")
  case $name in build*) continue ;; esac
  if ! grep -q "^- .*\`$name/\`" <<<"$layout"; then
    echo "README.md's layout does not list $name/"
    missing=1
  fi
done
exit $missing
