#!/bin/bash
# velq --watch in a real window under Xvfb while an author edits: a new text
# shows within moments, a picture the page places is read again, a broken tag
# shows the red bar with velq-lint's line and the run goes on, the page number
# stays, and an idle --watch run costs no more CPU than one without it. Screens
# are taken with F12 and compared with play runs of the same files.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
source "$SOURCE/tests/e2e/xserver.bash"
source "$SOURCE/tests/e2e/xwindow.bash"
begin_x_test watch
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
start_xserver "$work" || { cat "$work/xvfb.log"; x_fail "Xvfb did not start"; }
"$PYTHON" "$SOURCE/tests/e2e/make_magazine.py" "$work/mag"
export XDG_STATE_HOME="$work/state" XDG_PICTURES_DIR="$work/pictures" XDG_CONFIG_HOME="$work/config"

EDITED='Delta, <b>edited</b> while shown.<br><image pic.bmp>'
BROKEN='Delta, <b>edited</b> <nosuchtag> while shown.'
THREE_PAGES='Beta one.<newpage>Beta two.<newpage>Beta three, edited.'
# A save as editors make it: a new file renamed over the old one.
save() {  # save FILE TEXT
    printf '%s' "$2" >"$work/mag/$1.new" && mv "$work/mag/$1.new" "$work/mag/$1"
}
# The reference screen: a play run (--watch keeps markup errors on the page) over
# a copy of the magazine with `FILE TEXT` saved into it.
reference() {  # reference NAME SCRIPT [FILE TEXT]
    rm -rf "$work/ref" && cp -r "$work/mag" "$work/ref"
    [ $# -gt 2 ] && printf '%s' "$4" >"$work/ref/$3"
    env -u DISPLAY "$BUILD/velq" --data "$work/ref" --nosound --watch --play "$2; shot $work/$1.png" \
        >/dev/null 2>&1 || x_fail "the reference run $1 failed"
}
DELTA="key Down; key Enter; wait 40"
reference edited "$DELTA" delta.txt "$EDITED"
reference broken "$DELTA" delta.txt "$BROKEN"
reference beta3 "key Enter; wait 40; key Down; wait 40; key End; wait 40" beta.txt "$THREE_PAGES"

x_start_velq --data "$work/mag" --watch
x_press Down Return
save delta.txt "$EDITED"
sleep 1
x_screenshot_is "$work/edited.png"

# The bar's line is velq-lint's first line for the same file.
rm -rf "$work/lint" && cp -r "$work/mag" "$work/lint" && printf '%s' "$BROKEN" >"$work/lint/delta.txt"
lint_line=$(cd "$work/lint" && "$BUILD/velq-lint" delta.txt | head -n 1)
case $lint_line in "delta.txt:1:"*"nosuchtag"*) ;; *) x_fail "velq-lint said '$lint_line'" ;; esac
save delta.txt "$BROKEN"
for _ in $(seq 50); do grep -qxF "velq: $lint_line" "$work/stderr" && break; sleep 0.1; done
grep -qxF "velq: $lint_line" "$work/stderr" || x_fail "no report '$lint_line' of the broken tag"
sleep 0.5
x_screenshot_is "$work/broken.png"
kill -0 "$velq_pid" 2>/dev/null || x_fail "a broken tag ended the run"

# Mended, and the picture it places redrawn in other colours.
save delta.txt "$EDITED"
sleep 1
x_screenshot_is "$work/edited.png"
"$PYTHON" - "$work/mag/pic.bmp" <<'PY'
import struct, sys
w, h = 48, 32
row = (w * 3 + 3) & ~3
data = b"".join(bytes((200, 40 + 6 * y, 30)) * w + b"\0" * (row - 3 * w) for y in range(h))
header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
open(sys.argv[1] + ".new", "wb").write(header + info + data)
PY
mv "$work/mag/pic.bmp.new" "$work/mag/pic.bmp"
cp "$work/mag/pic.bmp" "$work/new_pic.bmp"
reference repainted "$DELTA" delta.txt "$EDITED"
sleep 1
x_screenshot_is "$work/repainted.png"

# The page number stays where the article still has it.
x_press Escape Up Return Down End
save beta.txt "$THREE_PAGES"
sleep 1
x_screenshot_is "$work/beta3.png"

# Idle: the same standing page with and without --watch, CPU time over 3 s.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
idle_cost() {
    local start
    start=$(cpu_ticks "$velq_pid")
    sleep 3
    echo $(($(cpu_ticks "$velq_pid") - start))
}
watching=$(idle_cost)
x_close_velq
x_start_velq --data "$work/mag"
x_press Return
plain=$(idle_cost)
x_close_velq
echo "idle CPU over 3 s: ${watching} ticks with --watch, ${plain} without"
[ "$watching" -le $((plain * 2 + 5)) ] || x_fail "--watch costs $watching CPU ticks idle, $plain without"
echo "PASS"
