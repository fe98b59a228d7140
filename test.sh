#!/usr/bin/env bash
# Installs what is missing, builds VELQ and runs every test CI runs:
#   1. the unit tests and end-to-end play runs (warnings as errors),
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. each libFuzzer target for a short run (FUZZ_SECONDS, default 20).
# Set VELQ_QUICK=1 to run step 1 only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

step "unit and end-to-end tests"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900

[[ "${VELQ_QUICK:-0}" == 1 ]] && exit 0

step "sanitizer build (ASan + UBSan), unit tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQ_SANITIZE=ON \
  -DVELQ_BENCH=OFF -DVELQ_DEMO=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure --timeout 900

step "fuzz targets (libFuzzer, ASan + UBSan)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELQ_FUZZ=ON -DVELQ_SANITIZE=ON -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF -DVELQ_DEMO=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
shopt -s nullglob
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  name=${fuzzer##*/fuzz_}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=("fuzz/seeds/$name")
  echo "--- $name"
  "$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
done
echo "all test stages passed"
