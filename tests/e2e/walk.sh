#!/bin/bash
# A reader's walk through a small magazine in a play run: the menu, a topic,
# page turns with their transition, article changes, link light and click, the
# way back, and X. Shots are compared with the golden pictures in golden/;
# regenerate those with VELQ_UPDATE_GOLDEN=1 after a deliberate change.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
# The interpreter itself, resolved once: a version-manager shim can take seconds per start.
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
GOLDEN="$HERE/golden"
CHECK="$PYTHON $HERE/check.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
MAG="$WORK/mag" OUT="$WORK/shots"
mkdir -p "$OUT"
"$PYTHON" "$HERE/make_magazine.py" "$MAG"

# The opener is a recorder: every target it is handed goes on one line.
cat > "$WORK/opener.sh" <<REC
#!/bin/sh
printf '%s\n' "\$@" >> "$WORK/opened.txt"
REC
chmod +x "$WORK/opener.sh"

play() {  # play SCRIPT: runs the magazine without sound; the status is kept in $status
    set +e
    VELQ_OPENER="$WORK/opener.sh" "$BUILD/velq" --data "$MAG" --nosound --play "$1" >"$WORK/stdout" 2>"$WORK/stderr"
    status=$?
    set -e
}

# Link areas of alpha page 1 (from the layout of the generated article).
LINK_X=320 LINK_Y=66        # "example site"
SAME_X=170 SAME_Y=96        # "the same site": same target, other letter case
OTHER_X=270 OTHER_Y=96      # "another"

play "wait 2; shot $OUT/menu.png
key Down; shot $OUT/menu_lab.png
key Down; shot $OUT/menu_lab_again.png
key Up; key Left; shot $OUT/menu_news.png
click $LINK_X $LINK_Y; move 600 300
key Enter; wait 40; shot $OUT/alpha1.png
move $LINK_X $LINK_Y; shot $OUT/alpha1_lit.png
move $SAME_X $SAME_Y; shot $OUT/alpha1_lit_same.png
move $OTHER_X $OTHER_Y; shot $OUT/alpha1_lit_other.png
move 600 300; shot $OUT/alpha1_unlit.png
click $LINK_X $LINK_Y; move 600 300; click $OTHER_X $OTHER_Y; move 600 300
click $SAME_X $SAME_Y; move 600 300; wait 5
key Right; wait 40; shot $OUT/alpha2.png
key Right; wait 5; shot $OUT/alpha2_again.png
key Down; wait 40; shot $OUT/beta1.png
key Right; wait 22; shot $OUT/beta_flip_22.png; wait 2; shot $OUT/beta_flip_24.png
wait 1; shot $OUT/beta2.png; wait 40; shot $OUT/beta2_later.png
key Right; wait 40; shot $OUT/beta3.png
key Left; key Left; shot $OUT/beta_cut.png; wait 40; shot $OUT/beta1_again.png
key Down; wait 40; shot $OUT/gamma1.png
key Up; wait 40; key Up; wait 40; key Up; wait 40; shot $OUT/alpha1_again.png
key Escape; wait 3; shot $OUT/menu_back.png
key Down; key Enter; wait 40; shot $OUT/delta1.png
key Escape; wait 3; shot $OUT/menu_back_lab.png
key Enter; wait 40; key X; wait 5; shot $OUT/after_x.png; key A; key A; wait 5; shot $OUT/after_exit.png"
# The two keys end the run before the script's last steps: that is an error
# naming the first step that never ran.
[ "$status" = 2 ] || { cat "$WORK/stderr"; echo "walk ended with status $status, expected 2"; exit 1; }
grep -qE "^velq: play script, step [0-9]+: 'wait 5' cannot run: the program has ended$" "$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "the step the walk never reached was not named"; exit 1; }

for shot in menu menu_lab menu_news alpha1 alpha1_lit alpha1_lit_other alpha2 beta1 beta_flip_22 beta2 beta3 \
            gamma1 delta1; do
    $CHECK golden "$GOLDEN/$shot.png" "$OUT/$shot.png"
done

# The menu: Down past the last topic and an unused key only redraw; Up and
# Escape come back to the same picture with the same topic selected.
$CHECK differ "$OUT/menu.png" "$OUT/menu_lab.png"
$CHECK same "$OUT/menu_lab.png" "$OUT/menu_lab_again.png"
$CHECK same "$OUT/menu.png" "$OUT/menu_news.png"
$CHECK same "$OUT/menu.png" "$OUT/menu_back.png"
$CHECK same "$OUT/menu_lab.png" "$OUT/menu_back_lab.png"

# Links: every area of the target lights together, another link lights alone,
# and leaving restores the page exactly; each new press opens what it hits,
# URLs handed over as written, and a click made in the menu opens nothing.
$CHECK lit "$OUT/alpha1.png" "$OUT/alpha1_lit.png" $LINK_X $LINK_Y
$CHECK lit "$OUT/alpha1.png" "$OUT/alpha1_lit.png" $SAME_X $SAME_Y
$CHECK same "$OUT/alpha1_lit.png" "$OUT/alpha1_lit_same.png"
$CHECK lit "$OUT/alpha1.png" "$OUT/alpha1_lit_other.png" $OTHER_X $OTHER_Y
$CHECK same "$OUT/alpha1.png" "$OUT/alpha1_lit_other.png" 60 70
$CHECK same "$OUT/alpha1.png" "$OUT/alpha1_unlit.png"
# A file of the magazine goes to the opener as its absolute path.
printf 'http://example.org/a\n%s\nHTTP://EXAMPLE.org/a\n' "$(realpath "$MAG/other.txt")" > "$WORK/expected_opened.txt"
for _ in $(seq 50); do [ "$(wc -l < "$WORK/opened.txt" 2>/dev/null || echo 0)" -ge 3 ] && break; sleep 0.1; done
# The openers run on their own, so they may finish in any order.
diff <(sort "$WORK/expected_opened.txt") <(sort "$WORK/opened.txt")

# Pages: Right on the last page changes nothing; the transition is still
# blending 24 ticks after the key and over at 25; a key during a transition
# ends it at once, the page it brought shown complete (its rows are what the
# next transition starts from); every article starts on its first page.
$CHECK same "$OUT/alpha2.png" "$OUT/alpha2_again.png"
$CHECK differ "$OUT/beta_flip_22.png" "$OUT/beta1.png" 20 420
$CHECK differ "$OUT/beta_flip_24.png" "$OUT/beta2.png" 20 420
$CHECK same "$OUT/beta2.png" "$OUT/beta2_later.png"
$CHECK same "$OUT/beta2.png" "$OUT/beta_cut.png" 20 420
$CHECK same "$OUT/beta1.png" "$OUT/beta1_again.png"
$CHECK same "$OUT/alpha1.png" "$OUT/alpha1_again.png"

# Title lines: the line before the current one is missing on the first
# article and the line after it on the last, like both on a topic's only article.
$CHECK same "$OUT/alpha1.png" "$OUT/delta1.png" 428 445
$CHECK differ "$OUT/alpha1.png" "$OUT/delta1.png" 461 476
$CHECK same "$OUT/gamma1.png" "$OUT/delta1.png" 461 476
$CHECK differ "$OUT/gamma1.png" "$OUT/delta1.png" 428 445
$CHECK differ "$OUT/beta1.png" "$OUT/delta1.png" 428 445
$CHECK differ "$OUT/beta1.png" "$OUT/delta1.png" 461 476

# X in an article ends the menu too, and the exit scene plays over the article
# (its one triangle in front of the page); a key fades it, a second ends the run:
# the rest of the script never ran (the status above).
[ -e "$OUT/after_x.png" ] || { echo "X did not lead to the exit scene"; exit 1; }
$CHECK differ "$OUT/alpha1.png" "$OUT/after_x.png"
[ ! -e "$OUT/after_exit.png" ] || { echo "two keys did not end the exit scene"; exit 1; }
echo "walk: all checks passed"
