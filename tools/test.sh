#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   tools/test.sh              the ordinary build ($DVS_BUILD_DIR, default build/)
#   tools/test.sh --sanitize   the same suite built with ASan and UBSan (build-asan/)
# Most tests wait for the behaviour's own time (a refresh interval, a broker
# outage) rather than compute: CTest runs three of them per core at a time,
# one per core in the sanitizer build (CTEST_PARALLEL_LEVEL sets another number).
source "$(dirname "$0")/lib.sh"
dvs_setup

flags=()
if [ "${1:-}" = "--sanitize" ]; then
  DVS_BUILD_DIR=build-asan
  flags+=(-DDVS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  # Instrumented tests take several times the CPU: one per core.
  : "${CTEST_PARALLEL_LEVEL:=$(nproc)}"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

dvs_configure "${flags[@]}"
cmake --build "$DVS_BUILD_DIR"
ctest --test-dir "$DVS_BUILD_DIR" --output-on-failure --no-tests=error \
  --parallel "${CTEST_PARALLEL_LEVEL:-$((3 * $(nproc)))}"
