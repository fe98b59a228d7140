#!/bin/bash
# Alt+Enter and F12 in a real X11 window under Xvfb, driven with xdotool: the
# window becomes full screen on a wide screen with the frame centred in its
# aspect (black bars beside it) and still drawn, and goes back to a 640x480
# window; F12 writes the screen as a PNG equal to a play run's shot of the same
# menu; neither key reaches the menu (Enter would open a topic); the settings
# file is not touched.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
source "$SOURCE/tests/e2e/xserver.bash"
source "$SOURCE/tests/e2e/xwindow.bash"
begin_x_test fullscreen
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
start_xserver "$work" -screen 0 1280x800x24 || { cat "$work/xvfb.log"; x_fail "Xvfb did not start"; }
"$PYTHON" "$SOURCE/tests/e2e/make_magazine.py" "$work/mag"
# Play runs need no display: the same menu, with the play run's fixed clock.
env -u DISPLAY "$BUILD/velq" --data "$work/mag" --nosound --play "wait 2; shot $work/menu.png" \
    >/dev/null 2>&1 || x_fail "the play run failed"

export XDG_PICTURES_DIR="$work/pictures" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export VELQ_TRACE=1
x_start_velq --data "$work/mag"

last_client_is() {
    local _
    for _ in $(seq 100); do
        [ "$(grep '^velq: client ' "$work/stderr" | tail -n 1)" = "velq: client $1" ] && return 0
        sleep 0.1
    done
    x_fail "the frame is not shown at $1"
}

x_screenshot_is "$work/menu.png"
xdotool key alt+Return
last_client_is 1066x800
grep -q "^velq: full screen$" "$work/stderr" || x_fail "no switch to full screen"
sleep 0.5
# The 4:3 frame fills 1066x800 from x 107: the bars are black, the frame is drawn
# (a point of the frame shows the shot's pixel there, or a neighbour's).
read -r left right middle < <("$PYTHON" "$SOURCE/tests/platform/screen_pixels.py" 40,400 1240,400 380,160 | tr '\n' ' ')
[ "$left" = 000000 ] && [ "$right" = 000000 ] || x_fail "the bars beside the frame are $left and $right"
"$PYTHON" -c "
import sys
sys.path.insert(0, '$SOURCE/tests/e2e')
from check import read_png
w, h, rows = read_png('$work/menu.png')
fx, fy = (380 - 107) * 640 // 1066, 160 * 480 // 800
seen = {'%02X%02X%02X' % rows[y][x] for y in range(fy - 1, fy + 2) for x in range(fx - 1, fx + 2)}
sys.exit(0 if '$middle' in seen else 1)
" || x_fail "the full-screen frame does not show the menu at (380, 160): $middle"
x_screenshot_is "$work/menu.png"

xdotool key alt+Return
last_client_is 640x480
grep -q "^velq: window$" "$work/stderr" || x_fail "no switch back to a window"
x_screenshot_is "$work/menu.png"
grep -q "^velq: key 13$" "$work/stderr" && x_fail "Alt+Enter reached the menu as Enter"
[ "$(ls "$XDG_PICTURES_DIR" | wc -l)" -eq 3 ] || x_fail "three F12 presses did not give three pictures"
x_close_velq
[ -e "$XDG_CONFIG_HOME/velq/settings.ini" ] && x_fail "switching the display wrote settings"
echo "PASS"
