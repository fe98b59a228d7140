#!/usr/bin/env bash
# Installs what is missing, builds VELQ and runs every test CI runs:
#   1. the house rules, before the long build: the formatting (scripts/check-format.sh)
#      and the layers (scripts/layers.py),
#   2. the unit tests and end-to-end play runs (warnings as errors), VELQ installed
#      into a temporary prefix and used from there, and its Debian package built and
#      checked (tests/install; nothing is installed on the system),
#   3. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#   4. the tests of drawing on several threads under ThreadSanitizer,
#   5. each libFuzzer target for a short run (FUZZ_SECONDS, default 20).
# Set VELQ_QUICK=1 to run steps 1 and 2 only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "formatting (clang-format-14)"
scripts/check-format.sh

step "layers (includes against the declared dependencies)"
python3 scripts/layers.py

step "build (warnings as errors)"
scripts/configure.sh tests build
cmake --build build -j "$jobs"

step "unit and end-to-end tests"
# A stage that finds no test has tested nothing: that is a failure, not a pass.
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900 --no-tests=error

[[ "${VELQ_QUICK:-0}" == 1 ]] && exit 0

step "sanitizer build (ASan + UBSan), unit tests"
scripts/configure.sh asan build-asan
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure --timeout 900 --no-tests=error

step "thread sanitizer: drawing on several threads"
scripts/configure.sh tsan build-tsan
cmake --build build-tsan -j "$jobs" --target test_raster test_engine3d
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_raster --gtest_filter='Bands.*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_engine3d --gtest_filter='DemoExit.*'

step "fuzz targets (libFuzzer, ASan + UBSan)"
scripts/configure.sh fuzz build-fuzz
cmake --build build-fuzz -j "$jobs" --target fuzzers
# Everything a fuzzer leaves (new corpus entries, crash-* and timeout-* inputs, its
# log, the files of its temporary folder) stays under build-fuzz/. A failing fuzzer
# prints its whole log, sanitizer report included, and fails the stage.
shopt -s nullglob
fuzzers=(build-fuzz/fuzz/fuzz_*)
((${#fuzzers[@]} > 0)) || { echo "no fuzz target was built"; exit 1; }
failed=()
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer##*/fuzz_}
  corpus=build-fuzz/corpus/$name artifacts=build-fuzz/artifacts/$name log=build-fuzz/logs/$name.log
  scratch=build-fuzz/tmp/$name
  rm -rf "$scratch"
  mkdir -p "$corpus" "$artifacts" "$scratch" build-fuzz/logs
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=("fuzz/seeds/$name")
  echo "--- $name"
  if TMPDIR=$PWD/$scratch "$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 \
       -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" | tail -n 1  # the summary, past what the fuzzed code printed
  else
    cat "$log"
    failed+=("$name")
  fi
done
if ((${#failed[@]} > 0)); then
  echo "fuzz targets failed: ${failed[*]} (inputs under build-fuzz/artifacts/)"
  exit 1
fi
echo "all test stages passed"
