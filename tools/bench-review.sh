#!/bin/bash
# The review window's figures (BENCHMARKS.md): time to a drawn window, peak
# resident size and cursor drags, for a day at the 1 s auto refresh (86,400
# rows) and an hour at line rate (781,200 rows, 217 frames a second).
#   tools/bench-review.sh [RUNS]   (default 3 runs a file)
# DVS_REVIEW_BENCH_BEFORE names the review-bench of another build, measured
# in turn with this one on the same files.
source "$(dirname "$0")/lib.sh"
runs=${1:-3}
dvs_build review-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$DVS_BUILD_DIR/bench/review/review-bench"
export QT_QPA_PLATFORM=offscreen
"$bench" write "$work/day.csv" 86400 1000
"$bench" write "$work/hour.csv" 781200 4.608
for file in day hour; do
  echo "$file.csv: $(du -m "$work/$file.csv" | cut -f1) MB"
  for _ in $(seq "$runs"); do
    if [ -n "${DVS_REVIEW_BENCH_BEFORE:-}" ]; then
      echo -n "before: "
      "${dvs_pin[@]}" "$DVS_REVIEW_BENCH_BEFORE" open "$work/$file.csv" 2>/dev/null
      echo -n "after:  "
    fi
    "${dvs_pin[@]}" "$bench" open "$work/$file.csv" 2>/dev/null
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
