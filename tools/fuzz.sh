#!/usr/bin/env bash
# Builds the response framing fuzz target with clang (libFuzzer, ASan, UBSan)
# in build-fuzz/ and runs it for the given number of seconds (default 60),
# starting from the committed seed corpus. Exits non-zero if it finds anything.
#   tools/fuzz.sh [seconds]
source "$(dirname "$0")/lib.sh"
seconds="${1:-60}"
dvs_setup fuzz

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz

# New inputs go to build-fuzz/corpus; the committed seeds are only read.
mkdir -p build-fuzz/corpus build-fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-fuzz/fuzz_framer -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus fuzz/corpus
