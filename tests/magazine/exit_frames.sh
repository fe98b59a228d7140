#!/usr/bin/env bash
# The demo magazine's exit scene over its whole length, as a reader would look at
# it: play-run shots every 20 ticks of two copies of the demo magazine whose
# exit scene velq-demo rewrites for the check (the marked copy: shadow stand-ins
# in a marker colour, page and floor plain green, the lamp's mask a pattern
# of its depth map's texels; the bare copy: no stand-ins), measured by
# velq-demo --measure-exit-shots (limits in tools/velq-demo/exit_shots.h): no
# stand-in shows, the stage casts no stripes on itself, and the hand's shadow has
# an edge whose steps are at most 2 pixels high.
set -euo pipefail
demo="$VELQ_BUILD/demo"
[[ -f $demo/data/velq.dat ]] || { echo "FAIL: no demo magazine in $demo (the 'demo' target builds it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both copies play at once (the machine's two cores); each is the demo magazine
# with the copy's exit scene as loose files, which come before the archive's.
for copy in marked bare; do
    cp -r "$demo" "$work/$copy"
    "$VELQ_BUILD/velq-demo" --exit-scene "$work/$copy" "--$copy" >/dev/null
    mkdir "$work/$copy-shots"
    { echo "wait 5"; echo "key Escape"; echo "shot $work/$copy-shots/t0000.png"
      for ((t = 20; t <= 1460; t += 20)); do echo "wait 20"; echo "shot $work/$copy-shots/t$(printf %04d $t).png"; done
    } >"$work/$copy.play"
    "$VELQ_BUILD/velq" --data "$work/$copy" --nosound --play "$work/$copy.play" >"$work/$copy.out" 2>&1 &
    echo $! >"$work/$copy.pid"
done
for copy in marked bare; do
    wait "$(cat "$work/$copy.pid")" || { cat "$work/$copy.out"; echo "FAIL: the $copy copy's play run failed"; exit 1; }
    shots=$(ls "$work/$copy-shots" | wc -l)
    ((shots >= 74)) || { echo "FAIL: the $copy copy's run took $shots shots of 74"; exit 1; }
done
"$VELQ_BUILD/velq-demo" --measure-exit-shots "$work/marked-shots" "$work/bare-shots" ||
    { echo "FAIL: faults in the exit scene's frames (above)"; exit 1; }
echo "exit frames: no stand-ins, no stripes, fine shadow edges"
