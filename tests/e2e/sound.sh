#!/bin/bash
# What the reader hears, recorded through SDL's disk audio driver: the music
# plays from the start, F1 in the menu halves its volume, and a page turn plays
# the page sample (a tone the music does not contain).
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
# The interpreter itself, resolved once: a version-manager shim can take seconds per start.
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CHECK="$PYTHON $HERE/check.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$PYTHON" "$HERE/make_magazine.py" "$WORK/mag"

record() {  # record FILE SCRIPT
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" \
        "$BUILD/velq" --data "$WORK/mag" --play "$2" >"$WORK/stdout" 2>"$WORK/stderr" ||
        { cat "$WORK/stderr"; echo "recording run failed"; exit 1; }
}

# Music, then F1: 64 -> 32 halves the level (ramped within milliseconds).
record "$WORK/volume.raw" "wait 2; sleep 1500; key F1; sleep 1500; quit"
$CHECK music "$WORK/volume.raw"
$CHECK louder "$WORK/volume.raw" 2

# The page sample (880 Hz) after Right, not before.
record "$WORK/page.raw" "wait 2; key Enter; wait 40; sleep 800; key Right; wait 40; sleep 800; quit"
$CHECK music "$WORK/page.raw"
$CHECK tone "$WORK/page.raw" 880
echo "sound: all checks passed"
