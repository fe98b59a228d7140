#!/bin/bash
# Start-up with a piece of the magazine missing: each gives its own report on
# standard error and exit status 1; with sound off the samples are not needed.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
# The interpreter itself, resolved once: a version-manager shim can take seconds per start.
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

"$PYTHON" "$HERE/make_magazine.py" "$WORK/base"

# run NAME EXPECTED_STATUS EXPECTED_TEXT SOUND FILE...: copies the magazine
# without the FILEs, runs a short walk and checks the status and standard error.
run() {
    local name=$1 want_status=$2 want_text=$3 sound=$4
    shift 4
    local mag="$WORK/$name" file
    cp -r "$WORK/base" "$mag"
    for file in "$@"; do rm "$mag/$file"; done
    local options=(--data "$mag" --play "wait 2; key Enter; wait 40; quit")
    [ "$sound" = on ] || options+=(--nosound)
    SDL_AUDIODRIVER=dummy "$BUILD/velq" "${options[@]}" >"$WORK/$name.out" 2>"$WORK/$name.err"
    local status=$?
    if [ "$status" != "$want_status" ] || { [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$WORK/$name.err"; }; then
        echo "FAIL $name: status $status (want $want_status), standard error:"
        cat "$WORK/$name.err"
        failures=$((failures + 1))
    fi
}

run clock 1 "VELQ EXCEPTION: '- error loading clock-font!'" off _clkfont.bmp
run full 1 "VELQ EXCEPTION: '- bitmaps not loaded!'" off _full.jpg
run help1 1 "VELQ EXCEPTION: '- bitmaps not loaded!'" off _help1.jpg
run help2 1 "VELQ EXCEPTION: '- bitmaps not loaded!'" off _help2.jpg
run topbar 1 "VELQ EXCEPTION: '- bitmaps not loaded!'" off _topbar.jpg
run catalogue 1 "VELQ EXCEPTION: '- config not loaded!'" off velq.cfg
run sfx_article 1 "VELQ EXCEPTION: '- error loading sfx(article)! (samples have to be 8-bit mono wav)'" on art.wav
run sfx_page 1 "VELQ EXCEPTION: '- error loading sfx(page)! (samples have to be 8-bit mono wav)'" on page.wav
run sfx_back 1 "VELQ EXCEPTION: '- error loading sfx(back)! (samples have to be 8-bit mono wav)'" on back.wav
run font 1 "can't load font 'verdana' (bold=0, italic=0, file='verdana.TTF')!" off DATA/verdana.TTF
run article 1 "VELQ EXCEPTION: 'Can't load KLU!'" off alpha.txt
run lens 1 "VELQ EXCEPTION: '- can't init kv3d! code 3'" off lens.bmp
run model 1 "VELQ EXCEPTION: '- 3d model not loaded!'" off handp.p3d
run path 1 "VELQ EXCEPTION: '- 3d animation not loaded!'" off handp.pkf
# Without sound the samples are neither loaded nor missed.
run nosound 0 "" off art.wav page.wav back.wav

# expect_line NAME TEXT: the report of run NAME goes on with a line saying why.
expect_line() {
    if ! grep -qxF -- "$2" "$WORK/$1.err"; then
        echo "FAIL $1: no line '$2' in standard error:"
        cat "$WORK/$1.err"
        failures=$((failures + 1))
    fi
}
expect_line catalogue "'velq.cfg' was not found"
expect_line sfx_page "'page.wav' was not found in the magazine folder"
expect_line article "'alpha.txt' was not found"
expect_line lens "the flare sprite cannot be made: 'lens.bmp' was not found"
expect_line model "handp.p3d: - file not found!"
expect_line path "handp.pkf: file not found"

# A catalogue that names no sample is told apart from a sample that is missing.
cp -r "$WORK/base" "$WORK/nosamples"
grep -v '^!sound' "$WORK/base/velq.cfg" >"$WORK/nosamples/velq.cfg"
SDL_AUDIODRIVER=dummy "$BUILD/velq" --data "$WORK/nosamples" --play "quit" >"$WORK/nosamples.out" 2>"$WORK/nosamples.err"
status=$?
if [ $status != 1 ] || ! grep -qF "'- error loading sfx(article)! (samples have to be 8-bit mono wav)'" "$WORK/nosamples.err"; then
    echo "FAIL nosamples: status $status, standard error:"; cat "$WORK/nosamples.err"; failures=$((failures + 1))
fi
expect_line nosamples 'velq.cfg names no article sample: it needs a line "!sound article FILE.wav"'

# A stored colour depth the display refuses says where it is stored and what to do.
printf 'Show setup=0\nbpp=24\nwindowed=0\nsound=0\n' >"$WORK/bpp24.ini"
"$BUILD/velq" --data "$WORK/base" --config "$WORK/bpp24.ini" --play "quit" >"$WORK/bpp24.out" 2>"$WORK/bpp24.err"
status=$?
if [ $status != 1 ] || ! grep -qF "Videomode not supported!" "$WORK/bpp24.err" ||
   ! grep -qF "The settings file $WORK/bpp24.ini asks for bpp=24: start VELQ with --bpp 32 (or 16)" "$WORK/bpp24.err"; then
    echo "FAIL bpp24: status $status, standard error:"; cat "$WORK/bpp24.err"; failures=$((failures + 1))
fi

# The pictures are all tried before the report, which names each that failed:
# the first one missing and the damaged last one.
mag="$WORK/order"
cp -r "$WORK/base" "$mag"
rm "$mag/_full.jpg"
echo "not a picture" > "$mag/_topbar.jpg"
"$BUILD/velq" --data "$mag" --nosound --play "quit" >"$WORK/order.out" 2>"$WORK/order.err"
status=$?
if [ $status != 1 ] || ! grep -q "JPEG" "$WORK/order.err" ||
   ! grep -qF "VELQ EXCEPTION: '- bitmaps not loaded!'" "$WORK/order.err"; then
    echo "FAIL order: status $status, standard error:"; cat "$WORK/order.err"; failures=$((failures + 1))
fi
expect_line order "'_full.jpg' was not found; '_topbar.jpg' is not a BMP, JPEG or PNG picture (its first bytes are none of theirs)"

# A damaged scene is refused with the loader's reason, and nothing of it stays behind.
mag="$WORK/damaged_scene"
cp -r "$WORK/base" "$mag"
head -c 300 "$WORK/base/handp.p3d" >"$mag/handp.p3d"
"$BUILD/velq" --data "$mag" --nosound --play "quit" >"$WORK/damaged_scene.out" 2>"$WORK/damaged_scene.err"
status=$?
if [ $status != 1 ] || ! grep -qF "VELQ EXCEPTION: '- 3d model not loaded!'" "$WORK/damaged_scene.err"; then
    echo "FAIL damaged_scene: status $status, standard error:"; cat "$WORK/damaged_scene.err"; failures=$((failures + 1))
fi
expect_line damaged_scene "handp.p3d: - file too short!"

[ $failures = 0 ] && echo "start-up failures: all checks passed"
exit $failures
