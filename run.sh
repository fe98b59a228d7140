#!/usr/bin/env bash
# Installs what is missing, builds VELQ and its demo magazine, and starts the viewer.
# Arguments are handed to the viewer (for example ./run.sh --window).
# It shares build/ with ./test.sh: both configure it with the same flags (see
# scripts/configure.sh), so running one after the other rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/configure.sh viewer build
cmake --build build -j "$(nproc)"
exec build/velq "$@"
