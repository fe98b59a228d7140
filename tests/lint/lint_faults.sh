#!/usr/bin/env bash
# velq-lint on a small magazine with planted faults: every fault is reported at
# its file, line and column with VELQ's own text, the clean article adds nothing,
# and the exit status tells errors from a clean magazine.
set -euo pipefail
lint="$VELQ_BUILD/velq-lint"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 24-bit BMP of W x H black pixels; the picture loaders take a BMP under any name.
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
bmp() {
  local w=$1 h=$2 row=$(( ($1 * 3 + 3) / 4 * 4 ))
  { printf 'BM'; le32 $((54 + row * h)); le32 0; le32 54; le32 40; le32 "$w"; le32 "$h"
    printf '\x01\x00\x18\x00'; le32 0; le32 $((row * h)); le32 2835; le32 2835; le32 0; le32 0
    head -c $((row * h)) /dev/zero; } > "$3"
}
wav() { { printf 'RIFF'; le32 36; printf 'WAVEfmt '; le32 16; printf '\x01\x00\x01\x00'; le32 8000; le32 8000
          printf '\x01\x00\x08\x00data'; le32 0; } > "$1"; }

mkdir -p DATA sound
fonts=${VELQ_FONT_DIR:?the DejaVu font folder, set by ctest}
cp "$fonts/DejaVuSans.ttf" DATA/verdana.TTF
cp "$fonts/DejaVuSans-Bold.ttf" DATA/verdanaB.TTF
for p in _full.jpg:640:480 _help1.jpg:640:80 _help2.jpg:640:80 _topbar.jpg:640:20 _clkfont.bmp:70:11 pic.bmp:20:20; do
  IFS=: read -r name w h <<<"$p"; bmp "$w" "$h" "$name"
done
wav sound/a.wav; wav sound/p.wav; printf 'not a module but present' > sound/m.mod
printf 'not a wave file' > sound/b.wav
# The exit scene as the end-to-end magazine has it, with its camera path damaged.
"${PYTHON:-python3}" - "$VELQ_SOURCE/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import make_magazine as m
m.scene("handp.p3d")
m.bmp("lens.bmp", 32, 32, m.glow_pixel)
PY
printf 'KVKX' > handp.pkf

printf '%s\r\n' \
  'topic t1 Planted faults' \
  'topic empty A topic without articles' \
  't1 good.txt Clean~Article' \
  't1 bad.txt Faults~Article' \
  't1 unclosed.txt Unclosed~Article' \
  't1 missing.txt Missing~Article' \
  '!music main sound\m.mod' \
  '!sound article sound\a.wav' \
  '!sound page sound/p.wav' \
  '!sound back sound\b.wav' > velq.cfg
printf '%s\r\n' '<b>A clean</b> article with a <link pic.bmp>link</link> and a picture <image pic.bmp>.' \
  '<center>Centred<br><aj>and justified text.<newpage>Page two.' > good.txt
long=$(printf 'A%.0s' $(seq 1 130))
printf '%s\r\n' 'Clean <b>start</b> of the article.' \
  'An <bolt>unknown tag.' \
  '<link a.txt>one <link b.txt>two</link>' \
  'and </link> stray.' \
  'See <image missing.jpg> here.' \
  'In <font nosuch>text' \
  "<font verdana>$long" > bad.txt
printf '%s\r\n' 'Fine text' 'then <b unclosed' > unclosed.txt

status=0
"$lint" > out.txt 2> err.txt || status=$?
cat > expected.txt <<'EXPECTED'
velq.cfg:2:1: error: Topic index not found! (the topic has no articles)
velq.cfg:10:1: error: - error loading sfx(back)! (samples have to be 8-bit mono wav) ('sound\b.wav' is missing or not a WAV file)
handp.pkf:1:1: error: - 3d animation not loaded! (bad type! [KVKX])
bad.txt:2:4: error: unknown tag 'bolt'!
bad.txt:3:17: error: Unfinished link!
bad.txt:4:5: error: </link> without <link>!
bad.txt:5:5: error: Image: file 'missing.jpg' not found!
bad.txt:6:4: error: Could not load font.
bad.txt:6:4: error: can't load font 'nosuch' (bold=0, italic=0, file='nosuch.TTF')!
bad.txt:7:15: error: Word too long!
unclosed.txt:2:6: error: tag not closed!
velq.cfg:6:1: error: Can't load KLU! ('missing.txt' was not found)
EXPECTED
if ! diff -u expected.txt out.txt; then
  echo "FAIL: velq-lint output differs (stderr: $(cat err.txt))"; exit 1
fi
[[ $status == 1 ]] || { echo "FAIL: exit status $status, want 1"; exit 1; }

# Only the clean article, named on the command line: nothing to say, status 0.
"$lint" good.txt > clean.txt || { echo "FAIL: clean article gave status $?"; cat clean.txt; exit 1; }
[[ ! -s clean.txt ]] || { echo "FAIL: clean article reported:"; cat clean.txt; exit 1; }

# A bad option is a usage error.
set +e; "$lint" --bogus >/dev/null 2>&1; s=$?; set -e
[[ $s == 2 ]] || { echo "FAIL: usage error gave status $s, want 2"; exit 1; }
echo "velq-lint: planted faults found, clean article passes"
