#!/bin/bash
# Headless play runs of the velq executable: the same script gives
# byte-identical shots, shots follow the script (a transition caught midway
# differs from its end, --clock shows), nothing is written but the shots, and
# the exit status tells a normal end, a failed start-up and a bad command line
# apart.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
VELQ="$BUILD/velq"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*"
    cat "$WORK/stderr" 2>/dev/null
    exit 1
}
python3 "$SOURCE/tests/e2e/make_magazine.py" "$WORK/mag"
cp -r "$WORK/mag" "$WORK/broken"
rm "$WORK/broken/_topbar.jpg"

# run EXPECTED_STATUS ARGS...: runs velq from $WORK with its own settings folder
# and no display; the output is kept in $WORK/stdout and $WORK/stderr.
run() {
    local expected=$1
    shift
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$WORK/config" "$VELQ" "$@" \
        </dev/null >"$WORK/stdout" 2>"$WORK/stderr")
    local status=$?
    [ "$status" -eq "$expected" ] || fail "velq $* ended with $status, expected $expected"
}

SCRIPT='wait 2; shot menu.png; key Enter; wait 5; shot flip.png; wait 40; shot page.png
key Escape; wait 2; shot back.png'
for round in 1 2; do
    mkdir -p "$WORK/round$round"
    run 0 --data "$WORK/mag" --nosound --play "${SCRIPT//shot /shot round$round/}"
done
for shot in menu flip page back; do
    [ -s "$WORK/round1/$shot.png" ] || fail "no shot $shot.png (relative to the starting directory)"
    cmp -s "$WORK/round1/$shot.png" "$WORK/round2/$shot.png" || fail "$shot.png differs between two runs"
done
cmp -s "$WORK/round1/flip.png" "$WORK/round1/page.png" && fail "the page-flip shot equals the finished page"
cmp -s "$WORK/round1/menu.png" "$WORK/round1/page.png" && fail "entering a topic changed nothing"
cmp -s "$WORK/round1/menu.png" "$WORK/round1/back.png" || fail "Escape did not bring back the same menu"
[ -e "$WORK/config/velq/settings.ini" ] && fail "a play run wrote settings"
ls "$WORK/mag"/*.png >/dev/null 2>&1 && fail "a shot landed in the magazine directory"

# The script starts with the menu's first frame: a shot as the first step is the
# menu, and the exit scene plays over the menu it leaves (its one triangle in
# front), not over a black page.
run 0 --data "$WORK/mag" --nosound --play "shot first.png; key Escape; wait 50; shot exit.png"
cmp -s "$WORK/first.png" "$WORK/round1/menu.png" || fail "a shot as the first step is not the menu"
python3 "$SOURCE/tests/e2e/check.py" same "$WORK/first.png" "$WORK/exit.png" 0 100 ||
    fail "the exit scene does not show the menu it leaves"

# A step the program never reached is an error naming it; the end of the
# script closing the window is not.
run 2 --data "$WORK/mag" --nosound --play "key Escape; quit; wait 2; shot never.png"
grep -qx "velq: play script, step 3: 'wait 2' cannot run: the program has ended" "$WORK/stderr" ||
    fail "the step never reached is not named"
[ -e "$WORK/never.png" ] && fail "a step after the end ran"

# The script is read from a file too; --clock sets the clock overlay.
printf 'wait 2\nshot clock.png\n' >"$WORK/script.txt"
run 0 --data "$WORK/mag" --nosound --clock 09:05 --play "$WORK/script.txt"
cmp -s "$WORK/clock.png" "$WORK/round1/menu.png" && fail "--clock 09:05 shows the same menu as 12:34"

# Exit status: 2 for a bad command line or script, 1 for a failed start-up.
run 2 --bpp 24
grep -q "bpp takes 16 or 32" "$WORK/stderr" || fail "no reason for --bpp 24"
run 2 --data "$WORK/mag" --play "key Enter; jump 3"
grep -q "step 2: unknown step 'jump'" "$WORK/stderr" || fail "no reason for a bad script"
run 1 --data "$WORK/absent" --play quit
grep -q "cannot open the magazine directory" "$WORK/stderr" || fail "no reason for a missing magazine"
run 1 --data "$WORK/broken" --nosound --play quit
grep -q "Error: VELQ EXCEPTION: '- bitmaps not loaded!'" "$WORK/stderr" || fail "no report of the missing picture"
run 1 --data "$WORK/mag" --nosound --play "key Enter; shot /nonexistent-dir/x.png"
run 0 --help
grep -q "^Usage: velq" "$WORK/stdout" || fail "--help prints no usage"
run 0 --version
grep -q "^velq [0-9]" "$WORK/stdout" || fail "--version prints no version"
echo "PASS"
