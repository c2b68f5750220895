#!/usr/bin/env bash
# Installs what is missing, builds and starts the panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
exec build/app/dvs-panel "$@"
