#!/bin/bash
# A reader's run with no display (over SSH, no X11 or Wayland session): SDL would
# fall back to a driver that shows nothing, and the viewer would run invisibly
# until killed. It ends at once with the message and status 1; a play run needs
# no display and goes on.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$SOURCE/tests/e2e/make_magazine.py" "$WORK/mag"

failures=0
for driver in "" offscreen dummy; do  # none asked for, or one that shows nothing
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${driver:+SDL_VIDEODRIVER=$driver} \
        XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy \
        timeout 20 "$BUILD/velq" --data "$WORK/mag" --window --nosound >"$WORK/out" 2>"$WORK/err"
    status=$?
    if [ $status != 1 ] || ! grep -qF "Error: no display could be opened" "$WORK/err" ||
       ! grep -qF "VELQ needs an X11 or Wayland session; a --play run needs none." "$WORK/err"; then
        echo "FAIL (driver '${driver}'): status $status (124: still running after 20 s), standard error:"
        cat "$WORK/err"
        failures=$((failures + 1))
    fi
done

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy \
    timeout 20 "$BUILD/velq" --data "$WORK/mag" --nosound --play "wait 2; shot $WORK/menu.png" >"$WORK/out" 2>"$WORK/err"
status=$?
if [ $status != 0 ] || [ ! -s "$WORK/menu.png" ]; then
    echo "FAIL: a play run without a display: status $status"; cat "$WORK/err"; failures=$((failures + 1))
fi
[ $failures = 0 ] && echo "no display: the run ends at once; a play run needs none"
exit $failures
