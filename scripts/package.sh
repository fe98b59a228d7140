#!/usr/bin/env bash
# Builds VELQ's Debian package, velq_VERSION_ARCH.deb, in BUILD/package (default
# build/package) and prints its path. It shares build/ with ./run.sh and ./test.sh
# (scripts/configure.sh), so after either of them little is left to build.
#
#   scripts/package.sh [BUILD]
#   sudo apt-get install ./build/package/velq_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/deps.sh --package
scripts/configure.sh viewer "$dir"
cmake --build "$dir" -j "$(nproc)"
out=$(cd "$dir" && pwd)/package
rm -f "$out"/velq_*.deb
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
ls "$out"/velq_*.deb
