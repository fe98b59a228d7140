#!/usr/bin/env bash
# velq-lint on a small magazine with planted faults: every fault the viewer would
# refuse is reported at its file, line and column with VELQ's own text (the
# start-up's loaders run as the viewer runs them), the faults after an unclosed tag
# are found too, authoring slips are warned about, the clean article adds
# nothing, and the exit status tells errors from a clean magazine.
set -euo pipefail
lint="$VELQ_BUILD/velq-lint"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$PYTHON" "$VELQ_SOURCE/tests/e2e/make_magazine.py" "$work/base"

# The walks' magazine passes, strictly.
(cd "$work/base" && "$lint" --strict) > "$work/base.txt" 2>&1 || { echo "FAIL: the walks' magazine:"; cat "$work/base.txt"; exit 1; }

cp -r "$work/base" "$work/mag"
cd "$work/mag"
printf 'not a module but present' > bad.mod
printf 'not a wave file' > b.wav
# The exit scene's camera path damaged.
printf 'KVKX' > handp.pkf
# A picture in a BMP form VELQ does not read: RLE-compressed.
"$PYTHON" - <<'PY'
import struct
open("rle.bmp", "wb").write(struct.pack("<2sIHHI", b"BM", 1078 + 4, 0, 0, 1078)
    + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 8, 1, 4, 2835, 2835, 0, 0) + bytes(1024 + 4))
PY
# Clock digits 9 pixels wide in all: less than one pixel per digit.
"$PYTHON" - <<'PY'
import struct
row = (9 * 3 + 3) & ~3
data = bytes(row * 11)
open("_clkfont.bmp", "wb").write(struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    + struct.pack("<IiiHHIIiiII", 40, 9, 11, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)
PY

# A byte-order mark before the catalogue's first record (skipped, warned about).
{ printf '\xEF\xBB\xBF'; printf '%s\r\n' \
  'topic t1 Planted faults' \
  'topic empty A topic without articles' \
  't1 good.txt Clean~Article' \
  't1 bad.txt Faults~Article' \
  't1 unclosed.txt Unclosed~Article' \
  't1 missing.txt Missing~Article' \
  't1 lf.txt Line feeds~Article' \
  't1 bom.txt Byte-order mark~Article' \
  't1 cut.txt Cut link~Article' \
  '!music main bad.mod' \
  '!sound article art.wav' \
  '!sound page page.wav' \
  '!sound back b.wav'; } > velq.cfg
printf '%s\r\n' '<b>A clean</b> article with a <link pic.bmp>link</link> and a picture <image pic.bmp>.' \
  '<center>Centred<br><aj>and justified text.<newpage>Page two.' > good.txt
long=$(printf 'A%.0s' $(seq 1 130))
printf '%s\r\n' 'Clean <b>start</b> of the article.' \
  'An <bolt>unknown tag.' \
  '<link a.txt>one <link b.txt>two</link>' \
  'and </link> stray.' \
  'See <image missing.jpg> here, <image rle.bmp> there.' \
  'In <font nosuch>text' \
  "<font verdana>$long" > bad.txt
# An unclosed tag (no '>' within its 128 characters), then more faults.
words=$(printf 'word %.0s' $(seq 1 30))
printf '%s\r\n' 'Fine text' 'then <b unclosed' "$words" 'and <bolt> after it' 'and <image missing.jpg>.' > unclosed.txt
printf 'Lines that end\nin a line feed alone\nrun together.\r\n' > lf.txt
printf '\xEF\xBB\xBFA byte-order mark starts this article.\r\n' > bom.txt
# A link the page's bottom cuts off, closed in the text not shown; the next
# page's link is no fault. The last page ends inside a link.
{ for i in $(seq 1 20); do printf 'line %d<br>' "$i"; done
  printf '<link a.txt>'; for i in $(seq 21 32); do printf 'line<br>'; done
  printf '</link>\r\n<newpage><link b.txt>next</link> page\r\n<newpage><link c.txt>never closed\r\n'; } > cut.txt

status=0
"$lint" > out.txt 2> err.txt || status=$?
cat > expected.txt <<'EXPECTED'
velq.cfg:1:1: warning: the file starts with a UTF-8 byte-order mark: VELQ skips it, but reads every byte as one Latin-1 character, so letters saved as UTF-8 show as two (save the file as Latin-1, without the mark)
velq.cfg:2:1: error: Topic index not found! (the topic has no articles)
_clkfont.bmp:1:1: error: - error loading clock-font! ('_clkfont.bmp' is 9 pixels wide: its ten digits side by side need at least 10)
velq.cfg:13:1: error: - error loading sfx(back)! (samples have to be 8-bit mono wav) (b.wav: not a WAV sample (Could not find RIFF or WAVE identifiers (not a Waveform file)))
handp.pkf:1:1: error: - 3d animation not loaded! (bad type! [KVKX])
velq.cfg:10:1: error: the music module could not be started (bad.mod: not a module (error loading file))
bad.txt:2:4: error: unknown tag 'bolt'!
bad.txt:3:17: error: Unfinished link!
bad.txt:4:5: error: </link> without <link>!
bad.txt:5:5: error: Image: file 'missing.jpg' not found!
bad.txt:5:31: error: Image: file 'rle.bmp' cannot be used: 'rle.bmp' is an RLE-compressed BMP, which VELQ does not read (save it uncompressed)!
bad.txt:6:4: error: Could not load font.
bad.txt:6:4: error: can't load font 'nosuch' (bold=0, italic=0, file='nosuch.TTF')!
bad.txt:7:15: error: Word too long!
unclosed.txt:2:6: error: tag not closed!
unclosed.txt:4:5: error: unknown tag 'bolt'!
unclosed.txt:5:5: error: Image: file 'missing.jpg' not found!
velq.cfg:6:1: error: Can't load KLU! ('missing.txt' was not found)
lf.txt:1:15: warning: 2 line ends are a line feed alone: the markup drops line feeds, so the last word of a line runs into the first word of the next (save the file with CR LF line ends)
bom.txt:1:1: warning: the file starts with a UTF-8 byte-order mark: VELQ skips it, but reads every byte as one Latin-1 character, so letters saved as UTF-8 show as two (save the file as Latin-1, without the mark)
cut.txt:1:1: warning: text past the bottom of page 1 is not shown
cut.txt:4:1: error: Unfinished link! (the article ends inside a link)
EXPECTED
if ! diff -u expected.txt out.txt; then
  echo "FAIL: velq-lint output differs (stderr: $(cat err.txt))"; exit 1
fi
[[ $status == 1 ]] || { echo "FAIL: exit status $status, want 1"; exit 1; }

# Only the clean article, named on the command line: nothing to say, status 0.
"$lint" good.txt > clean.txt || { echo "FAIL: clean article gave status $?"; cat clean.txt; exit 1; }
[[ ! -s clean.txt ]] || { echo "FAIL: clean article reported:"; cat clean.txt; exit 1; }
# Warnings alone pass, unless --strict.
"$lint" lf.txt bom.txt > warned.txt 2>&1 || { echo "FAIL: warnings alone gave status $?"; cat warned.txt; exit 1; }
set +e; "$lint" --strict lf.txt bom.txt >/dev/null 2>&1; s=$?; set -e
[[ $s == 1 ]] || { echo "FAIL: --strict with warnings gave status $s, want 1"; exit 1; }

# A bad option is a usage error.
set +e; "$lint" --bogus >/dev/null 2>&1; s=$?; set -e
[[ $s == 2 ]] || { echo "FAIL: usage error gave status $s, want 2"; exit 1; }
echo "velq-lint: planted faults found, clean article passes"
