#!/usr/bin/env bash
# The setup dialog in a real X11 window (Xvfb), operated with xdotool like a reader
# would: keys go to the dialog, START stores the choice, the next start skips the
# dialog, a command-line argument brings it back and Escape cancels storing nothing.
# The magazine folder is empty on purpose: everything checked here happens before
# the magazine is loaded, and the run is ended by this script once checked.
set -uo pipefail
build=${VELQ_BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
velq=$build/velq
source "$(cd "$(dirname "$0")/.." && pwd)/e2e/xserver.bash"
begin_x_test dialog-e2e
if [[ ! -x $velq ]]; then
    echo "SKIP: $velq has not been built"
    exit 0
fi
fail() {
    echo "FAIL: $*"
    echo "--- Xvfb on ${DISPLAY:-none} (pid $xserver_pid, $(kill -0 "$xserver_pid" 2>/dev/null && echo running || echo gone)):"
    tail -n 5 "$work/xvfb.log"
    exit 1
}

start_xserver "$work" || fail "Xvfb did not start"

export XDG_CONFIG_HOME=$work/config  # a first run: nothing stored yet
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=x11  # no silent fallback to an invisible driver
settings=$XDG_CONFIG_HOME/velq/settings.ini
mkdir -p "$work/magazine"

start_velq() {
    "$velq" --data "$work/magazine" "$@" </dev/null >"$work/velq.log" 2>&1 &
    velq_pid=$!
}
# Ends the run started here (it may be waiting in the "Error" box about the empty
# magazine): TERM, and KILL when it does not go within three seconds.
stop_velq() {
    kill "$velq_pid" 2>/dev/null
    for _ in $(seq 30); do
        kill -0 "$velq_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$velq_pid" 2>/dev/null
    wait "$velq_pid" 2>/dev/null
    velq_pid=
}
# The id of the visible dialog window, waiting up to $1 seconds; empty when none.
find_dialog() {
    local tries=$(($1 * 10))
    for _ in $(seq "$tries"); do
        local id
        id=$(xdotool search --onlyvisible --name '^VELQ Config$' 2>/dev/null | head -n 1)
        if [[ -n $id ]]; then
            echo "$id"
            return
        fi
        kill -0 "$velq_pid" 2>/dev/null || return
        sleep 0.1
    done
}
press() {  # keys to the dialog window, with the keyboard focus on it
    xdotool windowfocus --sync "$1" && sleep 0.2 && xdotool key --delay 80 "${@:2}"
}

# A cancelled run ends at once with status 0 and leaves the settings as they were.
expect_cancelled() {
    for _ in $(seq 100); do
        kill -0 "$velq_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$velq_pid" 2>/dev/null && fail "$1 did not end the run"
    wait "$velq_pid"
    local status=$?
    velq_pid=
    [[ $status == 0 ]] || fail "$1 ended the run with status $status: $(cat "$work/velq.log")"
    [[ "$(cat "$settings")" == "$before" ]] || fail "$1 changed the settings"
}

# 1. First run: the dialog opens, centred. Tab to "In a window", Space; Tab past
#    the greyed colour buttons and Sound to "Show config at startup", Space; Enter.
start_velq
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "the setup dialog did not open: $(cat "$work/velq.log")"
geometry=$(xdotool getwindowgeometry "$dialog")
grep -q "Geometry: 417x153" <<<"$geometry" || fail "dialog size: $geometry"
grep -Eq "Position: 30[2-4],30[6-8]" <<<"$geometry" || fail "dialog not centred on 1024x768: $geometry"
press "$dialog" Tab Tab Tab space Tab Tab space Return
for _ in $(seq 100); do
    [[ -f $settings ]] && break
    sleep 0.1
done
expected=$'Show setup=0\nbpp=32\nwindowed=1\nsound=1'
[[ "$(cat "$settings" 2>/dev/null)" == "$expected" ]] || fail "stored after START: $(cat "$settings" 2>&1)"
[[ -z $(ls -A "$(dirname "$settings")" | grep -v '^settings.ini$') ]] || fail "a temporary file was left"
stop_velq

# 2. "Show setup" is 0 now: the next start goes straight on without the dialog,
#    to the splash window: 300x140, centred (it stays while the run
#    reports the empty magazine).
start_velq
[[ -z $(find_dialog 3) ]] || fail "the dialog opened although it was switched off"
splash=
for _ in $(seq 50); do
    for id in $(xdotool search --onlyvisible --name '^VELQ$' 2>/dev/null); do
        xdotool getwindowgeometry "$id" | grep -q "Geometry: 300x140" && splash=$id
    done
    [[ -n $splash ]] && break
    sleep 0.1
done
[[ -n $splash ]] || fail "no splash window: $(cat "$work/velq.log")"
geometry=$(xdotool getwindowgeometry "$splash")
grep -Eq "Position: 36[1-3],31[3-5]" <<<"$geometry" || fail "splash not centred on 1024x768: $geometry"
stop_velq

# 3. An argument shows it again; Escape cancels: exit status 0, nothing stored.
before=$(cat "$settings")
start_velq anything
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "an argument did not bring the dialog back"
press "$dialog" Escape
expect_cancelled "Escape"

# 4. The mouse: a forced dialog starts with "Show config at startup" ticked again;
#    click "Full screen" (window pixel 25,44) and START (362,127).
start_velq once-more
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "the dialog did not open for the mouse test"
click() {  # as a hand does it: the pointer arrives, then the button goes down and up
    xdotool mousemove --window "$dialog" "$1" "$2" && sleep 0.3 && xdotool click 1 && sleep 0.2
}
click 25 44
click 362 127
expected=$'Show setup=1\nbpp=32\nwindowed=0\nsound=1'
for _ in $(seq 100); do
    [[ "$(cat "$settings")" == "$expected" ]] && break
    sleep 0.1
done
[[ "$(cat "$settings")" == "$expected" ]] || fail "stored after the clicks: $(cat "$settings")"
stop_velq

# 5. A request to end the process (SIGTERM) while the dialog is open cancels it.
before=$(cat "$settings")
start_velq terminate
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "the dialog did not open for the SIGTERM test"
kill -TERM "$velq_pid"
expect_cancelled "SIGTERM"

# 6. A damaged dialog font costs the dialog its texts, nothing more: no fatal
#    error, the dialog opens and Escape cancels as usual.
mkdir -p "$work/damaged"
echo "not a font" >"$work/damaged/DejaVuSans.ttf"
before=$(cat "$settings")
export VELQ_RES_DIR=$work/damaged
start_velq damaged-font
unset VELQ_RES_DIR
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "the dialog did not open with a damaged font: $(cat "$work/velq.log")"
press "$dialog" Escape
expect_cancelled "Escape with a damaged dialog font"

# 7. The close box cancels too. Without a window manager nobody turns a click on
#    the frame into the close request, so a small Xlib program sends it (the
#    WM_DELETE_WINDOW message a window manager sends).
cat >"$work/close.c" <<'C'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char **argv) {
    Display *display = XOpenDisplay(NULL);
    if (!display || argc < 2) return 1;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
C
if ! cc -o "$work/close" "$work/close.c" -lX11 2>"$work/cc.log"; then
    echo "PASS (the close-box check was left out: no Xlib to build its helper)"
    exit 0
fi
start_velq again
dialog=$(find_dialog 20)
[[ -n $dialog ]] || fail "the dialog did not open for the close test"
"$work/close" "$dialog" || fail "the close request could not be sent"
expect_cancelled "the close box"
echo "PASS"
