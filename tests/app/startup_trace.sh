#!/bin/bash
# VELQ_TRACE=1 reports every start-up step that ran, with its time and memory,
# and the moment the first frame was presented (bench/startup.py reads these
# lines); without it a run writes none of them.
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*"
    cat "$WORK/stderr" 2>/dev/null
    exit 1
}
python3 "$SOURCE/tests/e2e/make_magazine.py" "$WORK/mag"
run() {
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$WORK/config" "$@" "$BUILD/velq" \
        --data "$WORK/mag" --nosound --play "wait 1" </dev/null >/dev/null 2>"$WORK/stderr") || fail "the run failed"
}

run env VELQ_TRACE=1
step="^velq: start-up step '%s': [0-9]+\.[0-9]{3} ms, peak memory \+[0-9]+ KB$"
for name in "data archive" "screen pages" "3d engine" "3d model" "3d animation" "display" "main menu"; do
    # shellcheck disable=SC2059
    grep -Eq "$(printf "$step" "$name")" "$WORK/stderr" || fail "no trace line for the step '$name'"
done
grep -Eq '^velq: first frame presented at [0-9]+\.[0-9]{6} s$' "$WORK/stderr" || fail "no first-frame line"
first=$(grep -n 'first frame presented' "$WORK/stderr" | cut -d: -f1)
menu=$(grep -n "step 'main menu'" "$WORK/stderr" | cut -d: -f1)
((first < menu)) || fail "the first frame is reported after the main menu ended"

run env -u VELQ_TRACE
grep -q '^velq: ' "$WORK/stderr" && fail "trace lines without VELQ_TRACE"
echo PASS
