#!/usr/bin/env bash
# Installs what is missing, builds VELQ and its demo magazine, and starts the viewer.
# Arguments are handed to the viewer (for example ./run.sh --window).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build build
exec build/velq "$@"
