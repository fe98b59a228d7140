#!/bin/bash
# velq-scene view in a real X11 window under Xvfb, driven with xdotool: the
# 640x480 window plays the scene; Space pauses, Home and Right step, and F12 then
# saves the very frame `velq-scene render --time` writes; dragging with the mouse
# turns a free camera (another frame) and C gives the path's camera back (the same
# frame again); a click on the time bar jumps; a new import of the model is loaded
# again by itself, a broken scene keeps the window open and says so in its title
# until it is mended; closing the window ends the run with status 0.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
source "$SOURCE/tests/e2e/xserver.bash"
begin_x_test scene-view
TOOL="$BUILD/velq-scene"
CHECK="python3 $SOURCE/tests/e2e/check.py"
fail() {
    echo "FAIL: $*"
    echo "--- standard output:"
    cat "$work/stdout" 2>/dev/null
    echo "--- standard error:"
    cat "$work/stderr" 2>/dev/null
    exit 1
}

start_xserver "$work" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
cp -r "$SOURCE/tests/engine3d/fixtures/colours" "$work/scene"
cd "$work/scene"
"$TOOL" import colours.obj -o colours.p3d >/dev/null || fail "the import failed"
printf 'position -30 10 -40 0\nposition 30 25 -30 50\ntarget 0 7 0 0 0\n' >keys.txt
"$TOOL" path keys.txt -o view.pkf >/dev/null || fail "the path failed"
"$TOOL" render colours.p3d view.pkf --time 1 -o "$work/tick5.png" || fail "render failed"

export XDG_PICTURES_DIR="$work/pictures"
unset SDL_VIDEODRIVER
VELQ_TRACE=1 SDL_AUDIODRIVER=dummy "$TOOL" view colours.p3d view.pkf </dev/null >"$work/stdout" 2>"$work/stderr" &
velq_pid=$!
window=$(wait_for_window "$velq_pid" '^velq-scene view: colours.p3d') ||
    fail "no 640x480 window titled 'velq-scene view: colours.p3d'"

expect() {  # waits until standard output holds a line matching $1
    for _ in $(seq 100); do
        grep -q "$1" "$work/stdout" && return 0
        sleep 0.1
    done
    fail "no line '$1'"
}
count() { grep -c "$1" "$work/stdout"; }
shot() {  # F12; prints the picture's path
    local before after _
    before=$(count '^velq-scene: screenshot ')
    xdotool key F12
    for _ in $(seq 50); do
        after=$(count '^velq-scene: screenshot ')
        [[ $after -gt $before ]] && break
        sleep 0.1
    done
    [[ $after -gt $before ]] || fail "F12 named no picture"
    grep '^velq-scene: screenshot ' "$work/stdout" | tail -n 1 | sed 's/^velq-scene: screenshot //'
}

# A key sent while the window is being mapped and focused can be lost: Space is
# sent again until the pause is seen.
for _ in 1 2 3; do
    xdotool windowfocus --sync "$window"
    xdotool key space
    sleep 0.5
    grep -q ", paused, " "$work/stdout" && break
done
expect ", paused, path camera"
xdotool key Home
expect "view: tick 0, paused, path camera"
xdotool key Right Right Right Right Right
expect "view: tick 5, paused, path camera"
$CHECK same "$work/tick5.png" "$(shot)" || fail "the paused frame at tick 5 is not render's frame at t = 1"

xdotool mousemove --window "$window" 200 200 mousedown 1
sleep 0.2
xdotool mousemove --window "$window" 260 230
sleep 0.2
xdotool mouseup 1
expect "view: tick 5, paused, free camera"
$CHECK differ "$work/tick5.png" "$(shot)" || fail "the free camera shows the path's frame"
xdotool key c
expect "view: tick 5, paused, path camera"
$CHECK same "$work/tick5.png" "$(shot)" || fail "C did not give the path's camera back"

# The time bar: a click half way along it.
xdotool mousemove --window "$window" 320 475 click 1
expect "view: tick 73[0-9], paused, path camera"
xdotool key Home Right Right Right Right Right
expect "view: tick 5, paused, path camera"

# The model changes: a new import is loaded again, at the same tick.
sed -i 's/^Kd 0.9 0.85 0.7/Kd 0.2 0.5 0.9/' colours.mtl
"$TOOL" import colours.obj -o colours.p3d >/dev/null || fail "the second import failed"
"$TOOL" render colours.p3d view.pkf --time 1 -o "$work/blue5.png"
expect "^velq-scene: reloaded colours.p3d"
$CHECK same "$work/blue5.png" "$(shot)" || fail "the reloaded frame is not the new scene's"
$CHECK differ "$work/tick5.png" "$work/blue5.png" || fail "the new colour changed nothing"

# A broken scene: the window stays and says why; mended, it shows the scene again.
reloads=$(count "^velq-scene: reloaded")
cp colours.p3d good.p3d
head -c 300 good.p3d >cut.p3d && mv cut.p3d colours.p3d
for _ in $(seq 50); do
    xdotool getwindowname "$window" | grep -q "cannot load the scene" && break
    sleep 0.1
done
xdotool getwindowname "$window" | grep -q "cannot load the scene" || fail "the title does not say the scene is broken"
kill -0 "$velq_pid" 2>/dev/null || fail "a broken scene ended the run"
mv good.p3d colours.p3d
for _ in $(seq 50); do
    [[ $(count "^velq-scene: reloaded") -gt $reloads ]] && break
    sleep 0.1
done
[[ $(count "^velq-scene: reloaded") -gt $reloads ]] || fail "the mended scene was not loaded"
$CHECK same "$work/blue5.png" "$(shot)" || fail "the mended scene's frame differs"

python3 "$SOURCE/tests/platform/close_window.py" "$window"
for _ in $(seq 100); do kill -0 "$velq_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$velq_pid" 2>/dev/null && fail "closing the window did not end the run"
wait "$velq_pid"
status=$?
velq_pid=""
[[ $status -eq 0 ]] || fail "exit status $status after closing the window"
echo "PASS"
