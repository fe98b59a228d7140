#!/bin/bash
# An imported model as the magazine's exit scene: the colours fixture imported as
# "handp.p3d" (its palette and light map beside it) with a camera path
# "handp.pkf" loads at the viewer's start-up and plays over the menu the reader
# leaves; a play run's frame 50 ticks into the scene matches its golden.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$PYTHON" "$SOURCE/tests/e2e/make_magazine.py" "$work/mag"
cp "$SOURCE/tests/engine3d/fixtures/colours/colours."{obj,mtl} "$work/"
"$BUILD/velq-scene" import "$work/colours.obj" -o "$work/mag/handp.p3d" >"$work/import.out"
grep -q "wrote handp_kd.bmp beside it" "$work/import.out" || { cat "$work/import.out"; exit 1; }
printf 'position -30 12 -40 0\nposition 30 25 -30 100\ntarget 0 7 0 0 0\n' >"$work/keys.txt"
"$BUILD/velq-scene" path "$work/keys.txt" -o "$work/mag/handp.pkf" >/dev/null
"$BUILD/velq" --data "$work/mag" --nosound --play "key Escape; wait 50; shot $work/exit.png" \
    >"$work/out" 2>"$work/err" || { cat "$work/err"; echo "FAIL: the play run failed"; exit 1; }
"$PYTHON" "$SOURCE/tests/e2e/check.py" golden "$SOURCE/tests/engine3d/golden/exit-imported.png" "$work/exit.png"
echo "imported exit scene: PASS"
