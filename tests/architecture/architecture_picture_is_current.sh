#!/usr/bin/env bash
# Draws the layers' picture again into a temporary folder (which checks the
# layers' rules on the way) and compares it, byte for byte, with the one
# committed in docs/.
#   architecture_picture_is_current.sh REPOSITORY
set -euo pipefail
root=${1:?usage: architecture_picture_is_current.sh REPOSITORY}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$root/tools/gen-architecture.sh" "$out" >/dev/null
if ! cmp -s "$root/docs/architecture.svg" "$out/architecture.svg"; then
  echo "FAIL: docs/architecture.svg is not what tools/gen-architecture.sh draws from the build now;"
  echo "run it again (bash tools/gen-architecture.sh) and commit the picture:"
  diff -u "$root/docs/architecture.svg" "$out/architecture.svg" | grep '^[-+]<!-- [^G]' | head -n 20 || true
  exit 1
fi
