#!/bin/bash
# A real X11 window under Xvfb, driven with xdotool: the window titled "VELQ"
# appears, key presses reach the window procedure as virtual-key codes, a
# resize stretches the frame (the client size and the mouse scaling follow),
# and closing the window ends the run with status 0.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: Xvfb or xdotool is not installed"
    exit 0
fi

source "$SOURCE/tests/e2e/xserver.bash"
WORK=$(mktemp -d)
VELQ_PID=""
cleanup() {
    [ -n "$VELQ_PID" ] && kill "$VELQ_PID" 2>/dev/null
    stop_xserver
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- velq's standard error:"
    cat "$WORK/stderr" 2>/dev/null
    exit 1
}

start_xserver "$WORK" || { cat "$WORK/xvfb.log"; fail "Xvfb did not start"; }

python3 "$SOURCE/tests/e2e/make_magazine.py" "$WORK/mag"
unset SDL_VIDEODRIVER
XDG_CONFIG_HOME="$WORK/config" VELQ_TRACE=1 SDL_AUDIODRIVER=dummy \
    "$BUILD/velq" --data "$WORK/mag" --window --nosound </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
VELQ_PID=$!

# The main window: titled "VELQ" with a 640x480 client area (the splash shown
# while loading may carry the title too, at its own size).
WINDOW=$(wait_for_window "$VELQ_PID" '^VELQ$') || fail "no 640x480 window titled VELQ"

# Waits until velq's trace holds a line matching $1.
expect_trace() {
    for _ in $(seq 50); do
        grep -q "$1" "$WORK/stderr" && return 0
        sleep 0.1
    done
    fail "no trace line '$1'"
}

xdotool windowfocus --sync "$WINDOW"
for key in "Down:40" "Up:38" "a:65" "F1:112" "Return:13" "Escape:27"; do
    # Return opens a topic and Escape brings the menu back; both reach last_key.
    xdotool key "${key%%:*}"
    expect_trace "velq: key ${key##*:}\$"
done

xdotool windowsize "$WINDOW" 1280 960
expect_trace "velq: client 1280x960"
xdotool mousemove --window "$WINDOW" 640 480
expect_trace "velq: mouse 320 240"

python3 "$SOURCE/tests/platform/close_window.py" "$WINDOW"
for _ in $(seq 100); do kill -0 "$VELQ_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$VELQ_PID" 2>/dev/null && fail "closing the window did not end the run"
wait "$VELQ_PID"
STATUS=$?
VELQ_PID=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after closing the window"
[ -e "$WORK/config/velq/settings.ini" ] && fail "a run without the dialog wrote settings"
echo "PASS"
