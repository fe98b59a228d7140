#!/usr/bin/env bash
# velq-lint on a small magazine with planted faults: every fault the viewer would
# refuse is reported at its file, line and column with VELQ's own text (the
# start-up's loaders run as the viewer runs them), the faults after an unclosed tag
# are found too, authoring slips are warned about (characters the fonts lack
# too), a note says how each file with bytes above 127 was read, the clean
# article adds nothing, and the exit status tells errors from a clean magazine.
set -euo pipefail
lint="$VELQ_BUILD/velq-lint"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$PYTHON" "$VELQ_SOURCE/tests/e2e/make_magazine.py" "$work/base"

# The walks' magazine has one fault, named from where velq-lint was started when
# the magazine is given as a folder: its exit scene, one triangle, leaves most
# of every frame undrawn. A warning: the run passes, except under --strict.
triangle_share="90.6 %"
coverage="base/handp.p3d:1:1: warning: the exit scene leaves part of the frame undrawn at"
for t in $(seq 0 2 28); do coverage+="$([[ $t == 0 ]] || echo ,) $t.0 s ($triangle_share)"; done
coverage+=": the page is never cleared, so those pixels keep the previous frame's colours and smear into trails (close the scene with a sky that covers the frame)"
(cd "$work" && "$lint" base) > "$work/base.txt" 2> "$work/base.err" || { echo "FAIL: the walks' magazine:"; cat "$work/base.txt" "$work/base.err"; exit 1; }
[[ "$(cat "$work/base.txt")" == "$coverage" ]] || { echo "FAIL: the walks' magazine gave:"; cat "$work/base.txt"; echo "want: $coverage"; exit 1; }
[[ "$(cat "$work/base.err")" == "velq-lint: 0 errors, 1 warning in 5 files" ]] || { echo "FAIL: summary: $(cat "$work/base.err")"; exit 1; }
set +e; (cd "$work" && "$lint" --strict base/) >/dev/null 2>&1; s=$?; set -e
[[ $s == 1 ]] || { echo "FAIL: --strict with the coverage warning gave status $s, want 1"; exit 1; }

cp -r "$work/base" "$work/mag"
cd "$work/mag"
printf 'not a module but present' > bad.mod
for f in a b c; do printf 'A file the links name.\r\n' > $f.txt; done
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

# The exit scene's faces name pictures that are missing; the engine's own slots
# and empty names are no files.
"$PYTHON" - "$VELQ_SOURCE/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import make_magazine
make_magazine.scene("handp.p3d", [("absent", "nomap"), ("$env$", ""), ("absent", ""), ("", "")])
PY
# A picture as wide as the screen.
"$PYTHON" - <<'PY'
import struct
row = 640 * 3
data = bytes(row * 8)
open("wide.bmp", "wb").write(struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    + struct.pack("<IiiHHIIiiII", 40, 640, 8, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)
PY

# A byte-order mark before the catalogue's first record (skipped); a title in
# UTF-8 with a character the menu's fonts lack.
{ printf '\xEF\xBB\xBF'; printf "%b\r\n" \
  'topic t1 Planted faults' \
  'topic empty A topic without articles' \
  't1 good.txt Clean~Article' \
  't1 bad.txt Faults~Article' \
  't1 unclosed.txt Unclosed~Article' \
  't1 missing.txt Missing~Article' \
  't1 utf8.txt UTF-8 \xD0\x96 \xE3\x81\x82~Article' \
  't1 latin1.txt Latin-1~Article' \
  't1 pairs.txt Latin-1 pairs~Article' \
  't1 bom.txt Byte-order mark~Article' \
  't1 cut.txt Cut link~Article' \
  't1 traps.txt Silent traps~Article' \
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
# UTF-8 with line feeds: columns count characters; a character the font lacks,
# in the regular and the bold font, is warned about once per font.
printf '\xD0\x96\xD0\xB6\xD0\xB6 <bolt> and\n\xE3\x81\x82 <b>\xE3\x81\x82\xE3\x81\x82</b> \xE3\x81\x82\n' > utf8.txt
# Latin-1: one byte that is not UTF-8 decides the file.
printf 'Caf\xE9 au lait\r\n' > latin1.txt
# Latin-1 text whose high bytes all pair into UTF-8 is read as UTF-8.
printf 'Ce n\x27est pas \xC3\xA9t\xC3\xA9.\r\n' > pairs.txt
printf '\xEF\xBB\xBFA byte-order mark starts this article.\r\n' > bom.txt
# A link the page's bottom cuts off, closed in the text not shown; the next
# page's link is no fault. The last page ends inside a link.
{ for i in $(seq 1 20); do printf 'line %d<br>' "$i"; done
  printf '<link a.txt>'; for i in $(seq 21 32); do printf 'line<br>'; done
  printf '</link>\r\n<newpage><link b.txt>next</link> page\r\n<newpage><link c.txt>never closed\r\n'; } > cut.txt

# Traps the viewer passes without a word: a tag whose '>' is missing swallows
# the words up to the next one; links to no file; text laid over a picture
# placed at a position; a picture reaching past the frame.
printf '%s\r\n' 'A picture <image pic.bmp' 'and these words vanish <b>into the tag</b> here.' \
  '<link missing.txt>gone</link>, <link https://example.org/>a URL</link>, <link pic.bmp>a file</link>,' \
  '<link C:\docs\a.txt>a drive</link>, <link ../outside.txt>outside</link>.' \
  '<newpage>Text under the picture <imagexy pic.bmp 0 -10>covers it.' \
  '<newpage>Wide: <image wide.bmp>' > traps.txt

status=0
"$lint" > out.txt 2> err.txt || status=$?
cat > expected.txt <<'EXPECTED'
velq.cfg:7:19: note: read as UTF-8 (its first character above 127: 'Ж' U+0416 here)
velq.cfg:2:1: error: Topic index not found! (the topic has no articles)
_clkfont.bmp:1:1: error: - error loading clock-font! ('_clkfont.bmp' is 9 pixels wide: its ten digits side by side need at least 10)
velq.cfg:16:1: error: - error loading sfx(back)! (samples have to be 8-bit mono wav) (b.wav: not a WAV sample (Could not find RIFF or WAVE identifiers (not a Waveform file)))
handp.p3d:1:1: error: object 0 (MODEL): the texture 'absent' of its faces finds no picture: no picture file has this name
handp.p3d:1:1: error: object 0 (MODEL): the map 'nomap' of its faces finds no picture: no picture file has this name
handp.p3d:1:1: error: object 2 (MODEL): the texture 'absent' of its faces finds no picture: no picture file has this name
handp.pkf:1:1: error: - 3d animation not loaded! (bad type! [KVKX])
velq.cfg:13:1: error: the music module could not be started (bad.mod: not a module (error loading file))
velq.cfg:7:21: warning: U+3042 'あ' is not in verdana.TTF
velq.cfg:7:21: warning: U+3042 'あ' is not in verdanaB.TTF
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
utf8.txt:1:2: note: read as UTF-8 (the first of its characters that Latin-1 would read as letters: 'ж' U+0436 here, 'Ð¶' in Latin-1)
utf8.txt:1:5: error: unknown tag 'bolt'!
utf8.txt:2:1: warning: U+3042 'あ' is not in verdana.TTF
utf8.txt:2:6: warning: U+3042 'あ' is not in verdanaB.TTF
latin1.txt:1:4: note: read as Latin-1, one byte a character (it is not UTF-8: byte 0xE9 here, 'é', starts no UTF-8 sequence)
pairs.txt:1:14: note: read as UTF-8 (the first of its characters that Latin-1 would read as letters: 'é' U+00E9 here, 'Ã©' in Latin-1)
cut.txt:1:1: warning: text past the bottom of page 1 is not shown
cut.txt:4:1: error: Unfinished link! (the article ends inside a link)
traps.txt:1:11: warning: the tag 'image' runs over a line end with 6 words after its name, where it takes 1: is its '>' missing? (the words after the first are dropped)
traps.txt:3:1: error: the link target 'missing.txt' was not found in the magazine folder or its archive
traps.txt:4:1: error: the link target 'C:\docs\a.txt' was not found in the magazine folder or its archive
traps.txt:4:37: error: the link target '../outside.txt' was not found in the magazine folder or its archive
traps.txt:5:33: warning: text is laid over the picture 'pic.bmp' (2 words): a picture placed at a position keeps out only the lines laid out after its tag
traps.txt:6:16: warning: the picture 'wide.bmp' reaches 87 pixels past the right edge of the text frame: the screen's edge cuts off 67 of them
EXPECTED
if ! diff -u expected.txt out.txt; then
  echo "FAIL: velq-lint output differs (stderr: $(cat err.txt))"; exit 1
fi
[[ $status == 1 ]] || { echo "FAIL: exit status $status, want 1"; exit 1; }

# The last line counts what was printed, and the catalogue and articles checked.
errors=$(grep -c ': error: ' expected.txt)
warnings=$(grep -c ': warning: ' expected.txt)
[[ "$(cat err.txt)" == "velq-lint: $errors errors, $warnings warnings in 11 files" ]] ||
  { echo "FAIL: the summary says: $(cat err.txt)"; exit 1; }

# Only the clean articles, named on the command line: nothing to say but the
# summary, status 0. A byte-order mark before ASCII text is no fault and needs no
# note.
"$lint" good.txt bom.txt > clean.txt 2> clean.err || { echo "FAIL: clean article gave status $?"; cat clean.txt; exit 1; }
[[ ! -s clean.txt ]] || { echo "FAIL: clean article reported:"; cat clean.txt; exit 1; }
[[ "$(cat clean.err)" == "velq-lint: 0 errors, 0 warnings in 2 files" ]] || { echo "FAIL: clean summary: $(cat clean.err)"; exit 1; }
# Notes count for nothing, even with --strict.
"$lint" --strict latin1.txt pairs.txt > noted.txt 2>/dev/null || { echo "FAIL: notes gave status $?"; cat noted.txt; exit 1; }
[[ $(grep -c ': note: ' noted.txt) == 2 && $(wc -l < noted.txt) == 2 ]] || { echo "FAIL: notes:"; cat noted.txt; exit 1; }

# A tag that runs over a line end is a warning, and an error under --strict.
printf 'A <b\r\nbold</b> word.\r\n' > runaway.txt
runaway="the tag 'b' runs over a line end with 1 word after its name, where it takes none: is its '>' missing? (they are dropped)"
"$lint" runaway.txt > warned.txt 2>/dev/null || { echo "FAIL: a runaway tag alone gave status $?"; exit 1; }
[[ "$(cat warned.txt)" == "runaway.txt:1:3: warning: $runaway" ]] || { echo "FAIL: runaway tag: $(cat warned.txt)"; exit 1; }
set +e; "$lint" --strict runaway.txt > strict.txt 2>/dev/null; s=$?; set -e
[[ $s == 1 && "$(cat strict.txt)" == "runaway.txt:1:3: error: $runaway" ]] ||
  { echo "FAIL: runaway tag under --strict: status $s, $(cat strict.txt)"; exit 1; }
# Warnings alone pass, unless --strict.
printf '\xE3\x81\x82\n' > kana.txt
"$lint" kana.txt > warned.txt 2>&1 || { echo "FAIL: warnings alone gave status $?"; cat warned.txt; exit 1; }
grep -q "warning: U+3042 'あ' is not in verdana.TTF" warned.txt || { echo "FAIL: no glyph warning:"; cat warned.txt; exit 1; }
set +e; "$lint" --strict kana.txt >/dev/null 2>&1; s=$?; set -e
[[ $s == 1 ]] || { echo "FAIL: --strict with warnings gave status $s, want 1"; exit 1; }

# --list prints the articles and nothing else; without a catalogue it fails.
(cd "$work/base" && "$lint" --list) > list.txt 2> list.err || { echo "FAIL: --list gave status $?"; exit 1; }
[[ "$(head -n 1 list.txt)" == "news alpha.txt 2" && ! -s list.err ]] || { echo "FAIL: --list: $(cat list.txt list.err)"; exit 1; }
set +e; (cd "$work" && "$lint" --list) >/dev/null 2>&1; s=$?; set -e
[[ $s == 1 ]] || { echo "FAIL: --list without a catalogue gave status $s, want 1"; exit 1; }

# A camera path whose third position key comes at the same time as the second:
# it loads, with a warning that the camera jumps there.
cp -r "$work/base" "$work/jump"
"$PYTHON" - "$work/jump/handp.pkf" <<'PY'
import struct, sys
track = lambda xs, ys, zs, rest: struct.pack("<i", len(xs)) + b"".join(struct.pack("<%df" % len(v), *v) for v in (xs, ys, zs) + rest)
open(sys.argv[1], "wb").write(b"KVK2" + track([0, 1, 2], [0, 0, 0], [-10, -10, -10], ([0, 5, 0],))
    + track([0], [0], [0], ([0], [0])))
PY
(cd "$work/jump" && "$lint") > jump.txt 2>&1 || { echo "FAIL: a zero duration gave status $?"; cat jump.txt; exit 1; }
grep -qx "handp.pkf:1:1: warning: key 3 of the position track has a duration of 0: it comes at the same time as the key before, and the camera jumps to it" jump.txt ||
  { echo "FAIL: no warning about the zero duration:"; cat jump.txt; exit 1; }

# A bad option is a usage error.
set +e; "$lint" --bogus >/dev/null 2>&1; s=$?; set -e
[[ $s == 2 ]] || { echo "FAIL: usage error gave status $s, want 2"; exit 1; }
echo "velq-lint: planted faults found, clean article passes"
