#!/usr/bin/env bash
# The exit scene in a real X11 window (Xvfb, driven with xdotool): Escape in the
# menu starts it; while it plays VELQ draws at most 100 frames a second (Xvfb has
# no vertical sync, so the pump waits out the rest of each frame's 10 ms), also
# while the mouse moves over the window all the time (every motion is a message
# that ends one wait, not the frame's); a key starts the fade and a second key
# ends the run with status 0.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
source "$SOURCE/tests/e2e/xserver.bash"
begin_x_test exit-window
fail() {
    echo "FAIL: $*"
    echo "--- velq's standard error:"
    cat "$work/stderr" 2>/dev/null
    exit 1
}

start_xserver "$work" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
python3 "$SOURCE/tests/e2e/make_magazine.py" "$work/mag"
XDG_CONFIG_HOME="$work/config" VELQ_TRACE=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 SDL_RENDER_VSYNC=0 \
    "$BUILD/velq" --data "$work/mag" --window --nosound </dev/null >"$work/stdout" 2>"$work/stderr" &
velq_pid=$!

window=$(wait_for_window "$velq_pid" '^VELQ$') || fail "no 640x480 window titled VELQ"

expect_trace() {  # waits until velq's trace holds a line matching $1
    for _ in $(seq 50); do
        grep -q "$1" "$work/stderr" && return 0
        sleep 0.1
    done
    fail "no trace line '$1'"
}

# The menu takes keys once its first frame is up; a key sent while the window is
# still being mapped and focused can be lost, so Escape is sent again until seen.
expect_trace "velq: first frame presented"
for _ in 1 2 3; do
    xdotool windowfocus --sync "$window"
    xdotool key Escape
    sleep 0.5
    grep -q "velq: key 27\$" "$work/stderr" && break
done
expect_trace "velq: key 27\$"
sleep 0.5
kill -0 "$velq_pid" 2>/dev/null || fail "the run ended at Escape instead of playing the exit scene"
# A mouse moving over the window, a motion every few milliseconds for about two
# seconds (one xdotool run); the window procedure traces each it receives.
moves=()
for ((i = 0; i < 400; i++)); do
    moves+=(mousemove --window "$window" $((20 + i * 37 % 600)) $((20 + i * 53 % 440)) sleep 0.004)
done
xdotool "${moves[@]}"
seen=$(grep -c "^velq: mouse " "$work/stderr")
((seen >= 100)) || fail "only $seen of 400 mouse moves reached the window"

xdotool key a
expect_trace "velq: key 65\$"
sleep 0.3
kill -0 "$velq_pid" 2>/dev/null || fail "the first key ended the run instead of fading"
xdotool key b
for _ in $(seq 50); do
    kill -0 "$velq_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$velq_pid" 2>/dev/null && fail "the second key did not end the run"
wait "$velq_pid"
status=$?
velq_pid=""
[[ $status == 0 ]] || fail "exit status $status after the exit scene"
# Paced, not spinning: Xvfb has no vertical sync, so the pump holds the scene to
# one frame per 10 ms at most (two frames of slack for the ends), however fast
# the machine draws; a loop that spun would show many more.
paced=$(sed -n 's/^velq: exit scene: \([0-9]*\) frames in \([0-9]*\) ms$/\1 \2/p' "$work/stderr")
[[ -n $paced ]] || fail "no pacing line in the trace"
read -r frames ms <<<"$paced"
((frames >= 10)) || fail "the exit scene drew only $frames frames in $ms ms"
((frames * 10 <= ms + 20)) || fail "the exit scene drew $frames frames in $ms ms: more than 100 a second"
echo "PASS: $frames frames in $ms ms, $seen mouse moves received"
