#!/usr/bin/env bash
# The fatal-error box in a real X11 session (Xvfb). The magazine folder is empty,
# so start-up fails with "- error loading clock-font!" while the splash is shown.
#  1. An X server without the core fonts SDL's box draws with: SDL's box cannot be
#     shown, and VELQ draws its own ("Error", the text, OK); Enter closes it and
#     the run ends with status 1. A SIGTERM while it is open ends the run too.
#  2. An X server with the fonts: SDL shows its box from a child process. SIGTERM
#     and SIGHUP end the run with status 1 and take the box (the child) along.
#     (SIGINT is the same request, but a background job starts with it ignored.)
set -uo pipefail
build=${VELQ_BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
velq=$build/velq
source "$(cd "$(dirname "$0")/.." && pwd)/e2e/xserver.bash"
begin_x_test fatal-box
fail() {
    echo "FAIL: $*"
    echo "--- velq's standard error:"
    cat "$work/velq.log" 2>/dev/null
    exit 1
}
mkdir -p "$work/magazine"
export XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
mkdir -p "$XDG_CONFIG_HOME/velq"
printf 'Show setup=0\nbpp=32\nwindowed=1\nsound=0\n' >"$XDG_CONFIG_HOME/velq/settings.ini"

start_velq() {
    "$velq" --data "$work/magazine" </dev/null >"$work/velq.log" 2>&1 &
    velq_pid=$!
}
# Waits up to $2 seconds for the run to end; its exit status in $status.
expect_end() {
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$velq_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$velq_pid" 2>/dev/null && fail "$1 did not end the run within $2 seconds"
    wait "$velq_pid"
    status=$?
    velq_pid=
    [[ $status == 1 ]] || fail "$1 ended the run with status $status, want 1"
}
# The id of VELQ's own visible box, waiting up to 20 seconds; empty when none.
find_drawn_box() {
    for _ in $(seq 200); do
        local id
        id=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1)
        [[ -n $id ]] && { echo "$id"; return; }
        kill -0 "$velq_pid" 2>/dev/null || return
        sleep 0.1
    done
}
# The child processes of the run (SDL's box is one), waiting up to 20 seconds for one.
box_children() {
    for _ in $(seq 200); do
        local children
        children=$(ps -o pid= --ppid "$velq_pid" 2>/dev/null | tr -d ' ')
        [[ -n $children ]] && { echo "$children"; return; }
        kill -0 "$velq_pid" 2>/dev/null || return
        sleep 0.1
    done
}

# 1. No core fonts (only the server's built-in ones): VELQ's own box.
start_xserver "$work" -fp built-ins || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
start_velq
box=$(find_drawn_box)
[[ -n $box ]] || fail "no box titled Error appeared"
grep -qF "showing VELQ's own" "$work/velq.log" || fail "the run did not say why it draws its own box"
grep -qF "Error: VELQ EXCEPTION: '- error loading clock-font!'" "$work/velq.log" || fail "no report"
geometry=$(xdotool getwindowgeometry "$box")
grep -Eq "Geometry: (2[0-9][0-9]|[3-6][0-9][0-9])x(6[0-9]|[7-9][0-9])$" <<<"$geometry" || fail "box size: $geometry"
xdotool windowfocus --sync "$box" && sleep 0.2 && xdotool key Return
expect_end "Enter in VELQ's own box" 10

start_velq
[[ -n $(find_drawn_box) ]] || fail "no box titled Error appeared the second time"
kill -TERM "$velq_pid"
expect_end "SIGTERM while VELQ's own box is open" 5
stop_xserver

# 2. With the core fonts SDL shows the box from a child process.
start_xserver "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
if ! xlsfonts >/dev/null 2>&1 && [[ ! -d /usr/share/fonts/X11/misc ]]; then
    echo "PASS (part 2 left out: the X core fonts are not installed)"
    exit 0
fi
for signal in TERM HUP; do
    start_velq
    children=$(box_children)
    [[ -n $children ]] || fail "SIG$signal test: SDL's box did not start ($(cat "$work/velq.log"))"
    grep -qF "showing VELQ's own" "$work/velq.log" && fail "SDL's box failed although the fonts are there"
    kill "-$signal" "$velq_pid"
    expect_end "SIG$signal while SDL's box is open" 5
    for child in $children; do
        kill -0 "$child" 2>/dev/null && fail "SIG$signal left the box (process $child) behind"
    done
done
echo "PASS"
