#!/usr/bin/env bash
# The exit scene in a real X11 window (Xvfb, driven with xdotool): Escape in the
# menu starts it; while it plays VELQ does not take a whole core (Xvfb has no
# vertical sync, so the pump waits out the rest of each frame's 10 ms); a key
# starts the fade and a second key ends the run with status 0.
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

window=""
for _ in $(seq 100); do
    for candidate in $(xdotool search --name '^VELQ$' 2>/dev/null); do
        xdotool getwindowgeometry "$candidate" 2>/dev/null | grep -q "Geometry: 640x480" && window=$candidate
    done
    [[ -n $window ]] && break
    kill -0 "$velq_pid" 2>/dev/null || fail "velq ended before its window appeared"
    sleep 0.1
done
[[ -n $window ]] || fail "no 640x480 window titled VELQ"

expect_trace() {  # waits until velq's trace holds a line matching $1
    for _ in $(seq 50); do
        grep -q "$1" "$work/stderr" && return 0
        sleep 0.1
    done
    fail "no trace line '$1'"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$velq_pid/stat"; }  # user + system time

xdotool windowfocus --sync "$window"
xdotool key Escape
expect_trace "velq: key 27\$"
sleep 0.5
kill -0 "$velq_pid" 2>/dev/null || fail "the run ended at Escape instead of playing the exit scene"
before=$(cpu_ticks)
sleep 2
used=$(($(cpu_ticks) - before))
per_second=$(getconf CLK_TCK)
# A loop that spun would take the whole core (200 % of a second over the two).
((used * 100 < 2 * per_second * 75)) || fail "the exit scene took $((used * 50 / per_second)) % of a core"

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
echo "PASS"
