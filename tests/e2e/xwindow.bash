# Helpers for the real-window walks, sourced after xserver.bash and begin_x_test:
#   x_fail TEXT                  prints TEXT, velq's output and error, ends the test
#   x_start_velq ARG...          starts velq in a window with sound off and its
#                                output in $work/stdout and $work/stderr; sets
#                                $velq_pid and $window (focused)
#   x_press KEY...               xdotool key presses, each given time to take effect
#   x_screenshot_is REF.png      F12, then the picture it names equals REF above
#                                the clock (a real run shows the real time)
#   x_close_velq                 closes the window; the run must end with status 0
x_fail() {
    echo "FAIL: $*"
    echo "--- velq's standard output:"
    cat "$work/stdout" 2>/dev/null
    echo "--- velq's standard error:"
    cat "$work/stderr" 2>/dev/null
    exit 1
}

x_start_velq() {
    unset SDL_VIDEODRIVER
    : >"$work/stdout"
    SDL_AUDIODRIVER=dummy "$VELQ_BUILD/velq" --window --nosound "$@" </dev/null >"$work/stdout" 2>"$work/stderr" &
    velq_pid=$!
    window=$(wait_for_window "$velq_pid" '^VELQ$') || x_fail "no 640x480 window titled VELQ"
    xdotool windowfocus --sync "$window"
    sleep 0.5
}

x_press() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 1  # a page flip lasts half a second
    done
}

x_screenshot_is() {
    local before after shot _
    before=$(grep -c '^velq: screenshot ' "$work/stdout")
    xdotool key F12
    for _ in $(seq 100); do
        after=$(grep -c '^velq: screenshot ' "$work/stdout")
        [ "$after" -gt "$before" ] && break
        sleep 0.1
    done
    shot=$(grep '^velq: screenshot ' "$work/stdout" | tail -n 1 | sed 's/^velq: screenshot //')
    [ "$after" -gt "$before" ] && [ -f "$shot" ] || x_fail "F12 named no picture"
    python3 "$VELQ_SOURCE/tests/e2e/check.py" same "$1" "$shot" 0 427 || x_fail "the screen is not $(basename "$1")"
}

x_close_velq() {
    python3 "$VELQ_SOURCE/tests/platform/close_window.py" "$window"
    local _ status
    for _ in $(seq 100); do kill -0 "$velq_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$velq_pid"
    status=$?
    velq_pid=""
    [ "$status" -eq 0 ] || x_fail "exit status $status after closing the window"
}
