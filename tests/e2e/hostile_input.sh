#!/bin/bash
# Hostile content and settings: a FIFO or a link out of the magazine standing in
# for an article, a settings file that never ends, articles that fail on every
# tag or word. Each run ends promptly with one report that says why; nothing
# hangs, nothing outside the magazine is shown.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
PYTHON=$(python3 -c 'import sys; print(sys.executable)')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAIL $1: $2"
    [ -f "$WORK/$1.err" ] && { echo "--- standard error:"; head -c 2000 "$WORK/$1.err"; echo; }
    failures=$((failures + 1))
}

"$PYTHON" "$SOURCE/tests/e2e/make_magazine.py" "$WORK/base"
echo "a secret outside the magazine" >"$WORK/secret.txt"

# magazine NAME: a fresh copy of the test magazine, its path on standard output.
magazine() {
    cp -r "$WORK/base" "$WORK/$1"
    echo "$WORK/$1"
}
# view NAME MAGAZINE [OPTION...]: opens the first topic's first article in a play
# run, at most 30 seconds; sets $status (124 when it had to be stopped).
view() {
    local name=$1 mag=$2
    shift 2
    XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy timeout 30 "$BUILD/velq" --data "$mag" --nosound "$@" \
        --play "wait 2; key Enter; wait 40; quit" >"$WORK/$name.out" 2>"$WORK/$name.err"
    status=$?
}
# expect NAME STATUS LINE...: the status, and each LINE somewhere in standard error.
expect() {
    local name=$1 want=$2 line
    shift 2
    [ "$status" = 124 ] && { fail "$name" "did not end within 30 seconds"; return; }
    [ "$status" = "$want" ] || fail "$name" "exit status $status, want $want"
    for line in "$@"; do
        grep -qF -- "$line" "$WORK/$name.err" || fail "$name" "no line '$line'"
    done
}

# An article that is a FIFO would block the reader for ever; a link out of the
# magazine would show a file of the machine. Both are refused, and the report
# names the article and says why.
mag=$(magazine fifo)
rm "$mag/alpha.txt" && mkfifo "$mag/alpha.txt"
view fifo "$mag"
expect fifo 1 "VELQ EXCEPTION: 'Can't load KLU!'" "'alpha.txt' is not a regular file"

mag=$(magazine link)
rm "$mag/alpha.txt" && ln -s "$WORK/secret.txt" "$mag/alpha.txt"
view link "$mag"
expect link 1 "VELQ EXCEPTION: 'Can't load KLU!'" "'alpha.txt' leads outside the magazine folder"

# The magazine checker reads the same way: no hang, the reason in its report.
(cd "$WORK/fifo" && timeout 30 "$BUILD/velq-lint" alpha.txt >"$WORK/lint_fifo.err" 2>&1)
status=$?
expect lint_fifo 1 "alpha.txt:1:1: error: Can't load KLU! ('alpha.txt' is not a regular file)"

# A settings file that never ends (or never starts) is not read.
mkfifo "$WORK/settings.fifo"
for config in /dev/zero "$WORK/settings.fifo"; do
    name=config_$(basename "$config")
    XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy timeout 30 "$BUILD/velq" --data "$WORK/base" \
        --nosound --config "$config" --play "quit" >"$WORK/$name.out" 2>"$WORK/$name.err"
    status=$?
    expect "$name" 0 "velq: the settings file $config is not a regular file; the defaults are used"
done

# After the first fatal report the layout stops: one report, not one per tag.
mag=$(magazine images)
"$PYTHON" -c "open('$mag/alpha.txt', 'w').write('<image nothere.bmp>' * 200000)"
view images "$mag"
expect images 1 "Error: *** KLU Exception: 'Image: file 'nothere.bmp' not found!'"
[ "$(grep -c '^Error:' "$WORK/images.err")" = 1 ] || fail images "$(grep -c '^Error:' "$WORK/images.err") reports, want 1"

mag=$(magazine spaces)
"$PYTHON" -c "open('$mag/alpha.txt', 'w').write(' ' * 1600000)"
view spaces "$mag"
expect spaces 1 "Error: *** KLU Exception: 'too many words in line!'"
[ "$(grep -c '^Error:' "$WORK/spaces.err")" = 1 ] || fail spaces "$(grep -c '^Error:' "$WORK/spaces.err") reports, want 1"

# The checker reports such a page up to a limit and goes on with the next one.
(cd "$mag" && timeout 30 "$BUILD/velq-lint" alpha.txt >"$WORK/lint_spaces.out" 2>"$WORK/lint_spaces.err")
status=$?
expect lint_spaces 1
grep -qxF "alpha.txt:1:1: error: 100 errors on page 1: the rest of the page is not checked" "$WORK/lint_spaces.out" ||
    fail lint_spaces "no line about the page given up"
[ "$(wc -l <"$WORK/lint_spaces.out")" -le 101 ] || fail lint_spaces "$(wc -l <"$WORK/lint_spaces.out") lines"

# A preview folder that cannot be made is an error, not a quiet success.
(cd "$WORK/base" && "$BUILD/velq-lint" --preview "$WORK/secret.txt/previews" alpha.txt \
    >"$WORK/preview.out" 2>"$WORK/preview.err")
status=$?
expect preview 1 "velq-lint: cannot create the preview folder $WORK/secret.txt/previews: Not a directory"

[ $failures = 0 ] && echo "hostile input: all checks passed"
exit $failures
