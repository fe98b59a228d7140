#!/bin/bash
# The same magazine saved the two ways editors save text: Latin-1 with CR LF line
# ends, and UTF-8 with line feeds alone. Catalogue titles with letters above 127
# (menu and bars), an article with them and with tags that span a line end, and
# an article with an unknown tag after such letters (--watch bar, velq-lint
# --preview) give byte-identical shots either way; the Latin-1 shots match their
# goldens, and velq-lint names the same places and says how each file was read.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CHECK="$PYTHON $HERE/check.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$PYTHON" "$HERE/make_magazine.py" "$WORK/base"

# Writes the catalogue and two articles into a copy of the magazine, in one way.
write_variant() {  # write_variant DIR latin1|utf8
    cp -r "$WORK/base" "$1"
    "$PYTHON" - "$1" "$2" <<'PY'
import sys
folder, way = sys.argv[1], sys.argv[2]
catalogue = """topic news Caf\u00e9 & cr\u00e8me: the week
topic lab The lab \u00a7 2
news alpha.txt \u00c0 la carte \u00ab first \u00bb~page \u00bd
news beta.txt Beta: the second~part two
news gamma.txt Gamma: the third~part three
lab delta.txt D\u00e9j\u00e0 vu~only one
!music main tune.mod
!sound article art.wav
!sound page page.wav
!sound back back.wav
"""
alpha = """<size 14><b>Caf\u00e9 na\u00efve</b><br><size 10><color
FFE080>Stra\u00dfe, 25\u00a0\u00b0C, \u00a9 2026, \u00bd and \u00be: <link
http://example.org/\u00e9t\u00e9>\u00ab quoted \u00bb</link> <char \u00e9>t\u00e9
and a line that runs on across the frame so that it wraps, with more words \u00e0 la fin,
<i>en italique</i> and \u00c6sir, \u00d8re, \u00fe\u00f0.
"""
delta = """Line \u00e9t\u00e9.
<b>Bold <caf\u00e9 3> and more text after it.
"""
for name, text in (("velq.cfg", catalogue), ("alpha.txt", alpha), ("delta.txt", delta)):
    if way == "latin1":
        data = text.replace("\n", "\r\n").encode("latin-1")
    else:
        data = text.encode("utf-8")
    open(folder + "/" + name, "wb").write(data)
PY
}

for way in latin1 utf8; do
    mag="$WORK/$way" shots="$WORK/shots-$way"
    mkdir -p "$shots"
    write_variant "$mag" "$way"
    "$BUILD/velq" --data "$mag" --nosound \
        --play "wait 2; shot $shots/menu.png; key Enter; wait 40; shot $shots/alpha.png" >/dev/null 2>"$WORK/stderr" ||
        { cat "$WORK/stderr"; echo "FAIL: the $way magazine's run failed"; exit 1; }
    "$BUILD/velq" --data "$mag" --nosound --watch \
        --play "key Down; key Enter; wait 40; shot $shots/bar.png; key Escape; wait 3" >/dev/null 2>"$shots/watch.txt" ||
        { cat "$shots/watch.txt"; echo "FAIL: the $way magazine's --watch run failed"; exit 1; }
    (cd "$mag" && "$BUILD/velq-lint" --preview "$shots" alpha.txt delta.txt >"$shots/lint.txt" 2>&1) || true
done

failed=0
for shot in menu alpha bar alpha.txt-p1 delta.txt-p1; do
    cmp -s "$WORK/shots-latin1/$shot.png" "$WORK/shots-utf8/$shot.png" ||
        { echo "FAIL: $shot.png differs between the Latin-1 and the UTF-8 magazine"; failed=1; }
done
$CHECK golden "$HERE/golden/text_files_menu.png" "$WORK/shots-latin1/menu.png" || failed=1
$CHECK golden "$HERE/golden/text_files_alpha.png" "$WORK/shots-latin1/alpha.png" || failed=1
# The unknown tag is named at the same line and column, in each file's own bytes.
grep -aqx "velq: delta.txt:2:9: error: unknown tag 'caf$(printf '\xE9')'!" "$WORK/shots-latin1/watch.txt" &&
    grep -aqx "velq: delta.txt:2:9: error: unknown tag 'café'!" "$WORK/shots-utf8/watch.txt" ||
    { cat "$WORK"/shots-*/watch.txt; echo "FAIL: the --watch report"; failed=1; }
expected_latin1="alpha.txt:1:16: note: read as Latin-1, one byte a character (it is not UTF-8: byte 0xE9 here, 'é', starts no UTF-8 sequence)
delta.txt:1:6: note: read as Latin-1, one byte a character (it is not UTF-8: byte 0xE9 here, 'é', starts no UTF-8 sequence)
delta.txt:2:9: error: unknown tag 'caf$(printf '\xE9')'!"
expected_utf8="alpha.txt:1:16: note: read as UTF-8 (the first of its characters that Latin-1 would read as letters: 'é' U+00E9 here, 'Ã©' in Latin-1)
delta.txt:1:6: note: read as UTF-8 (the first of its characters that Latin-1 would read as letters: 'é' U+00E9 here, 'Ã©' in Latin-1)
delta.txt:2:9: error: unknown tag 'café'!"
for way in latin1 utf8; do
    expected=expected_$way
    diff <(echo "${!expected}") <(grep -av '^velq-lint:' "$WORK/shots-$way/lint.txt") ||
        { echo "FAIL: velq-lint on the $way magazine"; failed=1; }
done
((failed == 0)) || exit 1
echo "text files: Latin-1 with CR LF and UTF-8 with LF show alike"
