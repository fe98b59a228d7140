#!/bin/bash
# What the reader hears, recorded through SDL's disk audio driver: the music
# plays from the start, F1 in the menu halves its volume, a page turn (Right or
# Page Down) plays the page sample (a tone the music does not contain), and the
# exit scene's fade takes the music down with the picture.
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

# Page Down turns with the same sample.
record "$WORK/page_down.raw" "wait 2; key Enter; wait 40; sleep 800; key PageDown; wait 40; sleep 800; quit"
$CHECK tone "$WORK/page_down.raw" 880

# A second of the menu, a second of the exit scene, then a key: 64 ticks into the
# fade the music is at half its volume, 124 ticks in at 2 of 64; a second key ends it.
record "$WORK/fade.raw" "wait 2; sleep 1000; key Escape; sleep 1000; key A; wait 64; sleep 1000; wait 60; sleep 1000; key A"
$CHECK fades "$WORK/fade.raw"
echo "sound: all checks passed"
