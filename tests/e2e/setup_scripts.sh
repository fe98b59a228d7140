#!/bin/bash
# ./run.sh and ./test.sh share build/, in either order: each configures it with
# every option given (scripts/configure.sh), so ./test.sh after ./run.sh has its
# tests back, and the two compile every library alike, so switching between them
# rebuilds nothing. A test stage that finds no test fails instead of passing.
# (Configures a scratch folder both ways; builds nothing.)
set -uo pipefail
SOURCE=${VELQ_SOURCE:?}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
configure() {
    "$SOURCE/scripts/configure.sh" "$1" "$WORK/build" >"$WORK/configure.log" 2>&1 ||
        fail "configure.sh $1: $(cat "$WORK/configure.log")"
}
# The commands that build the viewer and everything it links, without building.
commands() { ninja -C "$WORK/build" -t commands velq 2>/dev/null; }
tests_found() { ctest --test-dir "$WORK/build" -N 2>/dev/null | sed -n 's/^Total Tests: //p'; }

configure viewer  # ./run.sh on a new machine
viewer_commands=$(commands)
[[ -n $viewer_commands ]] || fail "no build commands for velq after configure.sh viewer"
[[ $(tests_found) == 0 ]] || fail "the viewer's configuration has tests: $(tests_found)"
configure tests   # then ./test.sh
[[ $(tests_found) -gt 0 ]] || fail "after configure.sh viewer, configure.sh tests has no tests"
[[ $(commands) == "$viewer_commands" ]] || fail "the viewer is compiled differently for the tests (a full rebuild)"
configure viewer  # and ./run.sh again
[[ $(commands) == "$viewer_commands" ]] || fail "the viewer is compiled differently after the tests"

# The scripts use these configurations, and a stage without tests fails.
grep -qx 'scripts/configure.sh viewer build' "$SOURCE/run.sh" || fail "run.sh does not configure build/ as 'viewer'"
grep -qx 'scripts/configure.sh tests build' "$SOURCE/test.sh" || fail "test.sh does not configure build/ as 'tests'"
[[ $(grep -c -- '--no-tests=error' "$SOURCE/test.sh") == 2 ]] || fail "a ctest stage of test.sh passes without tests"
ctest --test-dir "$WORK/empty" --no-tests=error >/dev/null 2>&1 && fail "ctest --no-tests=error passed without tests"

[[ $failures == 0 ]] && echo "run.sh and test.sh share build/ in either order"
exit $failures
