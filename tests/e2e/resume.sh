#!/bin/bash
# Resume, in real windows under Xvfb: a second run opens where the first left
# (the menu on that topic, the topic at that article and page), --fresh starts
# at the top, and play runs neither read nor write the reading place. Screens
# are taken with F12 and compared with the walk's golden play-run shots.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
source "$SOURCE/tests/e2e/xserver.bash"
source "$SOURCE/tests/e2e/xwindow.bash"
begin_x_test resume
GOLDEN="$SOURCE/tests/e2e/golden"
start_xserver "$work" || { cat "$work/xvfb.log"; x_fail "Xvfb did not start"; }
python3 "$SOURCE/tests/e2e/make_magazine.py" "$work/mag"
export XDG_STATE_HOME="$work/state" XDG_PICTURES_DIR="$work/pictures" XDG_CONFIG_HOME="$work/config"

# First run: beta (the second article of News), page 2, back to the menu.
x_start_velq --data "$work/mag"
x_press Return Down Next Escape
x_close_velq
state=$(ls "$XDG_STATE_HOME"/velq/resume-*.ini 2>/dev/null)
[ -f "$state" ] || x_fail "no reading place was stored"
grep -qx "topic=news" "$state" && grep -qx "article=1" "$state" && grep -qx "page=1" "$state" ||
    x_fail "the stored place is not news, article 1, page 1: $(cat "$state")"

# Second run: entering News opens beta at page 2; then the Lab topic is left.
x_start_velq --data "$work/mag"
x_screenshot_is "$GOLDEN/menu.png"
x_press Return
x_screenshot_is "$GOLDEN/beta2.png"
x_press Escape Down Return Escape
x_close_velq

# Third run: the menu opens with Lab selected.
x_start_velq --data "$work/mag"
x_screenshot_is "$GOLDEN/menu_lab.png"
x_close_velq

# --fresh: the first topic, its first article at page 1.
x_start_velq --data "$work/mag" --fresh
x_screenshot_is "$GOLDEN/menu.png"
x_press Return
x_screenshot_is "$GOLDEN/alpha1.png"
x_close_velq

# A play run starts at the top whatever is stored, and stores nothing.
cp "$state" "$work/state-before"
env -u DISPLAY "$BUILD/velq" --data "$work/mag" --nosound --play "wait 2; shot $work/play_menu.png; key Enter
wait 40; key Right; wait 40; key Escape; wait 3" >/dev/null 2>"$work/stderr" || x_fail "the play run failed"
python3 "$SOURCE/tests/e2e/check.py" same "$GOLDEN/menu.png" "$work/play_menu.png" || x_fail "the play run resumed"
cmp -s "$state" "$work/state-before" || x_fail "the play run wrote the reading place"
[ "$(ls "$XDG_STATE_HOME/velq" | wc -l)" -eq 1 ] || x_fail "more than one state file: $(ls "$XDG_STATE_HOME/velq")"
echo "PASS"
