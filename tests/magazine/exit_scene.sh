#!/usr/bin/env bash
# The demo magazine's exit scene in play runs, on the virtual clock: the same
# script gives the same frames byte for byte; a key fades the picture and a
# second key ends the run at once (status 2 when the script goes on: the steps
# after it can no longer run); the page keys neither fade nor end it; closing
# the window during the scene ends the run with status 0. Its golden
# frames are part of the demo walk (demo_walk.sh).
set -euo pipefail
demo="$VELQ_BUILD/demo"
[[ -f $demo/data/velq.dat ]] || { echo "FAIL: no demo magazine in $demo (the 'demo' target builds it)"; exit 1; }
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CHECK="$PYTHON $VELQ_SOURCE/tests/e2e/check.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play() {  # play NAME SCRIPT [STATUS]: the run must end with STATUS (default 0)
    set +e
    "$VELQ_BUILD/velq" --data "$demo" --nosound --play "$2" >"$work/$1.out" 2>"$work/$1.err"
    status=$?
    set -e
    [[ $status == "${3:-0}" ]] || { cat "$work/$1.err"; echo "FAIL: run $1 ended with status $status"; exit 1; }
}

# Two runs: 50 and 250 ticks into the scene, 60 ticks into the fade the first key
# starts, and after the second key (which ends the run: that shot is never taken,
# and the wait before it is named as the first step that could not run).
for run in a b; do
    play "$run" "key Escape; wait 50; shot $work/$run-50.png; wait 200; shot $work/$run-250.png
key A; wait 60; shot $work/$run-fade.png; key A; wait 20; shot $work/$run-after.png" 2
    [[ ! -e $work/$run-after.png ]] || { echo "FAIL: the second key did not end the exit scene"; exit 1; }
    grep -qx "velq: play script, step 10: 'wait 20' cannot run: the program has ended" "$work/$run.err" ||
        { cat "$work/$run.err"; echo "FAIL: the step after the end is not named"; exit 1; }
done
for shot in 50 250 fade; do
    cmp -s "$work/a-$shot.png" "$work/b-$shot.png" || { echo "FAIL: two runs differ at $shot"; exit 1; }
done
$CHECK differ "$work/a-50.png" "$work/a-250.png"
# 60 ticks into the fade every pixel has lost 120 of each channel, or all it had.
$CHECK brightness "$work/a-250.png" "$work/a-fade.png" 0 0.6

# Page Down (virtual key 34) and Home (36) during the scene: no fade.
play pages "key Escape; wait 240; key 34; key 36; wait 10; shot $work/pages.png"
$CHECK brightness "$work/a-250.png" "$work/pages.png" 0.9 1.1

# The window closed during the scene: the run ends with status 0 (play checks it).
play closed "key Escape; wait 30; quit"
echo "exit scene: all checks passed"
