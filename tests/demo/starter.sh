#!/usr/bin/env bash
# velq-demo new: the starter magazine is written into a new (or an empty) folder,
# passes velq-lint --strict, and a play run reads it through its menu and both
# pages to its exit scene, whose sky leaves no pixel undrawn at any time sampled
# along the camera path. A folder that holds anything, or a file in the folder's
# place, is refused and left as it was.
set -euo pipefail
build=${VELQ_BUILD:?}
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CHECK="$PYTHON $VELQ_SOURCE/tests/e2e/check.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$build/velq-demo" new "$work/mag" 2>"$work/new.err" || fail "velq-demo new: $(cat "$work/new.err")"
for file in velq.cfg welcome.txt _full.jpg _help1.jpg _help2.jpg _topbar.jpg _clkfont.bmp velq.mod article.wav \
  page.wav back.wav handp.p3d handp.pkf lens.bmp sky.bmp floor.bmp data/verdana.TTF data/verdanaB.TTF \
  data/LICENSE-DejaVu.txt; do
  [[ -s $work/mag/$file ]] || fail "the starter magazine has no $file"
done
(cd "$work/mag" && "$build/velq-lint" --strict >"$work/lint.txt" 2>&1) || fail "velq-lint --strict: $(cat "$work/lint.txt")"

# Menu, the article's two pages, back to the menu and out into the exit scene.
SDL_AUDIODRIVER=dummy "$build/velq" --data "$work/mag" --play "wait 5; shot $work/menu.png; key Enter; wait 40
shot $work/page1.png; key Right; wait 40; shot $work/page2.png; key Escape; wait 10; key Escape; wait 300
shot $work/exit.png" >"$work/play.out" 2>"$work/play.err" || fail "the play run: $(cat "$work/play.err")"
$CHECK differ "$work/menu.png" "$work/page1.png"
$CHECK differ "$work/page1.png" "$work/page2.png"
# 6 seconds in, the camera has drawn back from the page: the sky fills the top rows.
$CHECK differ "$work/menu.png" "$work/exit.png" 0 40

# The scene covers every pixel: every frame at the sampled times, up to the last
# one the exit sequence shows (294.4), leaves no pixel without a face (the depth
# buffer, cleared before each frame, keeps 0 there).
for time in 0 40 80 120 160 200 240 280 294.4; do
  "$build/velq-scene" render "$work/mag/handp.p3d" "$work/mag/handp.pkf" --time "$time" --depth "$work/depth.png" \
    -o "$work/frame.png" >/dev/null || fail "velq-scene render at $time"
  $CHECK covered "$work/depth.png"
done

# Refused: a folder that holds a file (which stays as it was), and a file.
mkdir "$work/used"
echo "my notes" >"$work/used/notes.txt"
if "$build/velq-demo" new "$work/used" 2>"$work/used.err"; then fail "a folder with a file in it was written into"; fi
grep -qF "is not empty" "$work/used.err" || fail "no reason for the refused folder: $(cat "$work/used.err")"
[[ $(ls -A "$work/used") == notes.txt && $(cat "$work/used/notes.txt") == "my notes" ]] || fail "the used folder changed"
if "$build/velq-demo" new "$work/used/notes.txt" 2>"$work/file.err"; then fail "a file was taken for a folder"; fi
grep -qF "is not a folder" "$work/file.err" || fail "no reason for the file: $(cat "$work/file.err")"
# An empty folder that exists is fine.
mkdir "$work/empty"
"$build/velq-demo" new "$work/empty" 2>"$work/empty.err" || fail "an empty folder was refused: $(cat "$work/empty.err")"
echo "starter magazine: written, clean, read to its exit scene, covered; used folders refused"
