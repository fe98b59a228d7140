#!/bin/bash
# A signal during a long exit-scene load ends the run at once, as a closed window
# does, with no error report. The scene here would take minutes: 30000
# faces each naming a different missing picture, beside 2000 unrelated files
# (every name is looked up in every spelling and search folder).
set -uo pipefail
BUILD=${VELQ_BUILD:?} SOURCE=${VELQ_SOURCE:?}
# shellcheck source=../e2e/process.bash
source "$SOURCE/tests/e2e/process.bash"
WORK=$(mktemp -d)
velq_pid=
cleanup() {
    [[ -n $velq_pid ]] && kill -KILL "$velq_pid" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    cat "$WORK/stderr" 2>/dev/null
    exit 1
}
python3 "$SOURCE/tests/e2e/make_magazine.py" "$WORK/mag"
python3 - "$WORK/mag" <<'PY'
import os, struct, sys
mag = sys.argv[1]
faces = 30000
header = struct.pack("<4siiI3i", b"KV3D", 0x200, 1, 0x11223344, 0, 0, 0).ljust(256, b"\0")
obj = struct.pack("<iiI", 0, 0, 0x42424242).ljust(36, b"\0")
corners = [(-4.0, -3.0, 10.0), (4.0, -3.0, 10.0), (0.0, 4.0, 10.0)]
mesh = struct.pack("<ii", 3, faces) + b"".join(struct.pack("<3f", *c) for c in corners)
face = [struct.pack("<3i6f", 0, 1, 2, 0, 0, 0, 0, 0, 0) + ("m%d" % i).encode().ljust(15, b"\0")
        + b"\0" * 15 + struct.pack("<I", 1) for i in range(faces)]
with open(os.path.join(mag, "handp.p3d"), "wb") as f:
    f.write(header + obj + mesh + b"".join(face))
for i in range(2000):
    open(os.path.join(mag, "unrelated%d.txt" % i), "w").close()
PY

# The trace names each step when it ends: after 'menu' the scene load runs.
(cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY VELQ_TRACE=1 XDG_CONFIG_HOME="$WORK/config" "$BUILD/velq" \
    --data "$WORK/mag" --nosound --play "wait 1" </dev/null >/dev/null 2>"$WORK/stderr") &
velq_pid=$!
for _ in $(seq 600); do
    grep -q "start-up step 'menu'" "$WORK/stderr" && break
    kill -0 "$velq_pid" 2>/dev/null || fail "the run ended before the scene load"
    sleep 0.1
done
grep -q "start-up step 'menu'" "$WORK/stderr" || fail "the start-up never reached the scene load"
sleep 0.5
kill -0 "$velq_pid" 2>/dev/null || fail "the scene loaded before the signal: the test needs a longer load"
kill -TERM "$velq_pid"
# Ended at once: far less than the minutes the load would take.
wait_for_end "$velq_pid" 30 || fail "the run still loads the scene 30 seconds after SIGTERM"
wait "$velq_pid"
status=$?
velq_pid=
# No error report. A play run whose step was never reached ends with status 2
# and names the step; a run without a script ends with 0, as a closed window.
grep -q "^Error:" "$WORK/stderr" && fail "a signal during the load was reported as an error"
[[ $status == 2 ]] || fail "exit status $status after SIGTERM during the scene load, want 2 (the step never ran)"
grep -qx "velq: play script, step 1: 'wait 1' cannot run: the program has ended" "$WORK/stderr" ||
    fail "the play run does not name the step it never reached"
grep -q "start-up step '3d model'" "$WORK/stderr" || fail "no trace line for the stopped step"
echo PASS
