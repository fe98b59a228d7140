#!/bin/bash
# The page keys beyond the arrows, in a play run over the walk's magazine: Page
# Down, Page Up and the mouse wheel turn pages as Right and Left do (the same
# half-second flip), Home and End jump to the first and last page, and at a
# limit each does nothing. Shots are compared with the walk's golden pictures
# of the same screens.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
GOLDEN="$HERE/golden"
CHECK="$PYTHON $HERE/check.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
MAG="$WORK/mag" OUT="$WORK/shots"
mkdir -p "$OUT"
"$PYTHON" "$HERE/make_magazine.py" "$MAG"

# Beta has three pages: beta1, beta2, beta3 in the walk's goldens.
"$BUILD/velq" --data "$MAG" --nosound --play "key Enter; wait 40; key Down; wait 40
key PageDown; wait 22; shot $OUT/pgdn_22.png; wait 20; shot $OUT/pgdn.png
key End; wait 40; shot $OUT/end.png
key End; wait 2; shot $OUT/end_again.png
key PageDown; wait 2; shot $OUT/pgdn_last.png
key PageUp; wait 40; shot $OUT/pgup.png
key Home; wait 40; shot $OUT/home.png
key Home; wait 2; shot $OUT/home_again.png
key PageUp; wait 2; shot $OUT/pgup_first.png
wheel down; wait 40; shot $OUT/wheel_down.png
wheel down; wait 40; wheel up; wait 40; shot $OUT/wheel_up.png
key Escape; wait 3; key PageDown; key End; key Home; wait 3; shot $OUT/menu.png" \
    >"$WORK/stdout" 2>"$WORK/stderr" || { cat "$WORK/stderr"; echo "page-key run failed"; exit 1; }

$CHECK golden "$GOLDEN/beta_flip_22.png" "$OUT/pgdn_22.png"  # the flip of Right, at the same tick
$CHECK same "$GOLDEN/beta2.png" "$OUT/pgdn.png"
$CHECK same "$GOLDEN/beta3.png" "$OUT/end.png"
$CHECK same "$GOLDEN/beta3.png" "$OUT/end_again.png"
$CHECK same "$GOLDEN/beta3.png" "$OUT/pgdn_last.png"
$CHECK same "$GOLDEN/beta2.png" "$OUT/pgup.png"
$CHECK same "$GOLDEN/beta1.png" "$OUT/home.png"
$CHECK same "$GOLDEN/beta1.png" "$OUT/home_again.png"
$CHECK same "$GOLDEN/beta1.png" "$OUT/pgup_first.png"
$CHECK same "$GOLDEN/beta2.png" "$OUT/wheel_down.png"
$CHECK same "$GOLDEN/beta2.png" "$OUT/wheel_up.png"
# The menu has no pages: the keys only redraw it, and Enter is not among them.
$CHECK same "$GOLDEN/menu.png" "$OUT/menu.png"

# End on a first visit lays out the pages before the last, so a style carried
# over page breaks shows on the last page as it does after paging through.
cat > "$MAG/beta.txt" <<'ART'
<color 255 128 0>Orange from the first page on.<newpage>Still orange.<newpage>Orange at the end.
ART
"$BUILD/velq" --data "$MAG" --nosound --play "key Enter; wait 40; key Down; wait 40; key End; wait 40
shot $OUT/carried_end.png; key Home; wait 40; key Right; wait 40; key Right; wait 40; shot $OUT/carried_paged.png" \
    >"$WORK/stdout" 2>"$WORK/stderr" || { cat "$WORK/stderr"; echo "carried-style run failed"; exit 1; }
$CHECK same "$OUT/carried_paged.png" "$OUT/carried_end.png"
echo "page keys: all checks passed"
