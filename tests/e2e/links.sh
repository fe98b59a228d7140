#!/bin/bash
# Links in play runs: a link to a file that lives only in the magazine's archive
# reaches the opener as a private extracted copy with the entry's bytes; an
# opener that fails, or that cannot be started, is reported on standard error
# and in a red bar over the page (golden shot), which goes after four seconds.
set -euo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
HERE="$SOURCE/tests/e2e"
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
CHECK="$PYTHON $HERE/check.py"
GOLDEN="$HERE/golden"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
MAG="$WORK/mag" OUT="$WORK/shots" CACHE="$WORK/cache"
mkdir -p "$OUT"
"$PYTHON" "$HERE/make_magazine.py" "$MAG"

# "another" on alpha's first page links other.txt: packed into the archive, and
# no loose copy left. Its bytes are not all text, so a copy that changed any
# (line ends, a cut at a NUL) is caught.
mkdir -p "$WORK/packed"
printf 'archived notes\r\n\000\377\001 the end\n' > "$WORK/packed/other.txt"
"$BUILD/velq-pack" create "$MAG/DATA/velq.dat" "$WORK/packed/other.txt" >/dev/null
rm "$MAG/other.txt"
OTHER_X=270 OTHER_Y=96

# The recorder compares what it is handed with the packed file and notes the
# path and the file's permissions.
cat > "$WORK/recorder.sh" <<REC
#!/bin/sh
if cmp -s "\$1" "$WORK/packed/other.txt"; then same=same; else same=differs; fi
printf '%s %s %s\n' "\$same" "\$(stat -c %a "\$1")" "\$1" >> "$WORK/opened.txt"
REC
cat > "$WORK/failing.sh" <<'REC'
#!/bin/sh
exit 5
REC
chmod +x "$WORK/recorder.sh" "$WORK/failing.sh"

play() {  # play OPENER SCRIPT: the status is kept in $status
    set +e
    XDG_CACHE_HOME="$CACHE" VELQ_OPENER="$1" "$BUILD/velq" --data "$MAG" --nosound --play "$2" \
        >"$WORK/stdout" 2>"$WORK/stderr"
    status=$?
    set -e
    [ "$status" = 0 ] || { cat "$WORK/stderr"; echo "the run ended with status $status"; exit 1; }
}

# The opener runs on its own; the sleep gives it real time to end, so that the
# run notices a failure before the shot. Whether that is noticed in the pass of
# the click, of the move or after the sleep is up to the machine: the bar's 200
# ticks may start up to a few ticks early, so the checks of its end keep a margin.
OPEN="key Enter; wait 40; click $OTHER_X $OTHER_Y; move 600 300; sleep 2000; wait 2"

play "$WORK/recorder.sh" "$OPEN; shot $OUT/opened.png"
for _ in $(seq 50); do [ -s "$WORK/opened.txt" ] && break; sleep 0.1; done
[ "$(cat "$WORK/opened.txt")" = "same 600 $CACHE/velq/links/other.txt" ] ||
    { cat "$WORK/opened.txt" "$WORK/stderr"; echo "the opener was not handed the extracted entry"; exit 1; }
[ "$(stat -c %a "$CACHE/velq" "$CACHE/velq/links" | tr '\n' ' ')" = "700 700 " ] ||
    { stat -c '%a %n' "$CACHE/velq" "$CACHE/velq/links"; echo "the cache folders are not private"; exit 1; }
$CHECK golden "$GOLDEN/alpha1.png" "$OUT/opened.png"  # a link that opened shows no bar

play "$WORK/failing.sh" "$OPEN; shot $OUT/failed.png; wait 180; shot $OUT/failed_180.png; wait 30
shot $OUT/failed_gone.png"
grep -qx "velq: link 'other.txt' could not be opened: the opener 'failing.sh' ended with status 5" "$WORK/stderr" ||
    { cat "$WORK/stderr"; echo "the failing opener was not reported"; exit 1; }
$CHECK golden "$GOLDEN/link_failed.png" "$OUT/failed.png"
$CHECK same "$OUT/failed.png" "$OUT/failed_180.png"
$CHECK golden "$GOLDEN/alpha1.png" "$OUT/failed_gone.png"

# An opener that cannot be started is reported at once, without waiting.
play "$WORK/no-such-opener" "key Enter; wait 40; click $OTHER_X $OTHER_Y; move 600 300; wait 2; shot $OUT/unstarted.png"
grep -qx "velq: link 'other.txt' could not be opened: the opener '$WORK/no-such-opener' could not be started: .*" \
    "$WORK/stderr" || { cat "$WORK/stderr"; echo "the missing opener was not reported"; exit 1; }
$CHECK differ "$OUT/opened.png" "$OUT/unstarted.png" 380 400
$CHECK same "$OUT/opened.png" "$OUT/unstarted.png" 0 380
echo "links: all checks passed"
