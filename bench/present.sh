#!/usr/bin/env bash
# What showing a frame costs in a real window: the demo magazine's exit scene in a
# 640 x 480 window under a private X server (Xvfb), sound off, with VELQ_TRACE=1,
# which reports at the end of the scene the processor time of a frame (every
# thread of the process) and the part of it spent presenting. Each way of
# presenting is run RUNS times: the window surface (the choice for a window) and
# SDL's renderer (VELQ_PRESENT=renderer; under Xvfb GL through Mesa's llvmpipe).
# Goal: presenting under 10 % of an exit frame's processor time.
#
#   bench/present.sh [BUILD_DIR] [SECONDS] [RUNS]      defaults: build, 5, 3
#
# Needs Xvfb and xdotool.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
seconds=${2:-5}
runs=${3:-3}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "present.sh: $tool is not installed" >&2; exit 1; }
done
[[ -x $build/velq && -d $build/demo ]] || { echo "present.sh: no viewer or demo magazine in $build" >&2; exit 1; }

source "$source_dir/tests/e2e/xserver.bash"
work=$(mktemp -d /tmp/velq-present-XXXXXX)
velq_pid=
finish() {
    [[ -n $velq_pid ]] && kill "$velq_pid" 2>/dev/null && wait "$velq_pid" 2>/dev/null
    stop_xserver
    rm -rf "$work"
}
trap finish EXIT
start_xserver "$work" || { cat "$work/xvfb.log" >&2; echo "present.sh: Xvfb did not start" >&2; exit 1; }

# One run through the exit scene; prints "CPU-ms present-ms percent" of a frame.
one_run() {
    local present=$1 window _
    rm -f "$work/stderr"
    unset SDL_VIDEODRIVER
    XDG_CONFIG_HOME="$work/config" VELQ_TRACE=1 VELQ_PRESENT=$present SDL_AUDIODRIVER=dummy \
        "$build/velq" --data "$build/demo" --window --nosound </dev/null >/dev/null 2>"$work/stderr" &
    velq_pid=$!
    window=$(wait_for_window "$velq_pid" '^VELQ$') ||
        { cat "$work/stderr" >&2; echo "present.sh: no 640x480 window titled VELQ" >&2; exit 1; }
    for _ in $(seq 200); do
        grep -q "velq: first frame presented" "$work/stderr" && break
        sleep 0.1
    done
    for _ in 1 2 3; do  # Escape opens the exit scene; a key sent while the window is mapped can be lost
        xdotool windowfocus --sync "$window"
        xdotool key Escape
        sleep 0.5
        grep -q "velq: key 27\$" "$work/stderr" && break
    done
    sleep "$seconds"
    xdotool key a
    sleep 0.5
    xdotool key b
    wait "$velq_pid" || true
    velq_pid=
    sed -n 's/^velq: exit scene per frame: \([0-9.]*\) ms of processor time, \([0-9.]*\) ms of it presenting (\([0-9.]*\) %)$/\1 \2 \3/p' \
        "$work/stderr"
}

printf 'Exit scene of the demo magazine in a window under Xvfb, %s s a run, %s runs a way (%s)\n' \
    "$seconds" "$runs" "$build/velq"
printf '%-10s %-36s %-36s\n' present "frame processor time, ms" "presenting share, %"
printf '%-10s %-36s %-36s\n' "" "median (min - max)" "median (min - max)"
for present in surface renderer; do
    rows=()
    for _ in $(seq "$runs"); do
        row=$(one_run "$present")
        [[ -n $row ]] || { cat "$work/stderr" >&2; echo "present.sh: no exit scene line in the trace" >&2; exit 1; }
        rows+=("$row")
    done
    printf '%s\n' "${rows[@]}" | python3 -c '
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
def spread(i):
    v = sorted(r[i] for r in rows)
    return f"{statistics.median(v):.2f} ({v[0]:.2f} - {v[-1]:.2f})"
print(f"{sys.argv[1]:<10} {spread(0):<36} {spread(2):<36}")' "$present"
done
