#!/usr/bin/env bash
# The disk a year of one-second data of 50 modules takes in Prometheus
# (docs/mqtt.md, BENCHMARKS.md): HOURS hours (default 2, one of Prometheus'
# blocks) of one bridge's scrapes, made by tools/measure-tsdb.py, written into
# TSDB blocks by promtool as Prometheus would, their bytes per sample
# measured and scaled to 50 modules and 365 days.
# Usage: tools/measure-tsdb.sh [HOURS]
source "$(dirname "$0")/lib.sh"
hours=${1:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 tools/measure-tsdb.py "$hours" >"$work/load.om"
series=$(grep -v '^#' "$work/load.om" | cut -d' ' -f1 | sort -u | wc -l)
samples=$(grep -vc '^#' "$work/load.om")
promtool tsdb create-blocks-from openmetrics "$work/load.om" "$work/data" >/dev/null
bytes=$(du -sb "$work/data" | cut -f1)
chunks=$(du -scb "$work"/data/*/chunks | tail -1 | cut -f1)
echo "one module, $hours h at 1 s: $series series, $samples samples, $bytes bytes on disk ($chunks in chunks)"
echo "bytes per sample: $(echo "scale=3; $bytes / $samples" | bc) (chunks alone $(echo "scale=3; $chunks / $samples" | bc))"
year=$(echo "$bytes / ($hours * 3600) * 50 * 86400 * 365 / 1024^3" | bc -l)
printf '50 modules, 365 days: %.0f GiB\n' "$year"
