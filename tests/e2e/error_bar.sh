#!/bin/bash
# A markup error with --watch: the page shows what could be laid out and a red
# bar names the error as velq-lint does (golden shot of a play run); the run
# ends normally. Without --watch the same error ends the run with status 1.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$PYTHON" "$HERE/make_magazine.py" "$WORK/mag"
printf 'Line one.\r\n<b>Bold <nosuchtag 3> and more text after it.\r\n' >"$WORK/mag/delta.txt"
SCRIPT="key Down; key Enter; wait 40; shot $WORK/bar.png; key Escape; wait 3"

"$BUILD/velq" --data "$WORK/mag" --nosound --watch --play "$SCRIPT" >"$WORK/stdout" 2>"$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "a markup error ended a --watch run"; exit 1; }
$PYTHON "$HERE/check.py" golden "$HERE/golden/watch_error_bar.png" "$WORK/bar.png"
grep -qx "velq: delta.txt:2:9: error: unknown tag 'nosuchtag'!" "$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "the report is not on standard error"; exit 1; }

set +e
"$BUILD/velq" --data "$WORK/mag" --nosound --play "$SCRIPT" >"$WORK/stdout" 2>"$WORK/stderr"
status=$?
set -e
[ "$status" = 1 ] && grep -q "unknown tag 'nosuchtag'" "$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "without --watch the error ended the run with status $status"; exit 1; }
# A tag whose '>' is missing swallows the words up to the next '>' without an
# error: the bar shows velq-lint's warning for it, and the run goes on.
printf 'Line one.\r\nA picture <image pic.bmp\r\nand these words vanish <b>into the tag</b> here.\r\n' >"$WORK/mag/delta.txt"
"$BUILD/velq" --data "$WORK/mag" --nosound --watch --play "$SCRIPT" >"$WORK/stdout" 2>"$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "a runaway tag ended a --watch run"; exit 1; }
$PYTHON "$HERE/check.py" golden "$HERE/golden/watch_runaway_bar.png" "$WORK/bar.png"
grep -qx "velq: delta.txt:2:11: warning: the tag 'image' runs over a line end with 6 words after its name, where it takes 1: is its '>' missing? (the words after the first are dropped)" "$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "the warning is not on standard error"; exit 1; }
lint_line=$(cd "$WORK/mag" && "$BUILD/velq-lint" delta.txt 2>/dev/null | head -n 1)
grep -qxF "velq: $lint_line" "$WORK/stderr" || { echo "the bar's line is not velq-lint's: $lint_line"; exit 1; }
echo "error bar: all checks passed"
