#!/usr/bin/env bash
# What the viewer costs while nobody touches it: the share of one core it uses and
# the system calls it makes over SECONDS, on the main menu and on an article of the
# demo magazine, in a real window under a private X server (Xvfb), sound off.
#
#   bench/idle.sh [BUILD_DIR] [SECONDS]      defaults: build, 10
#
# "waits" counts the calls that put the process to sleep until an event or a
# timeout (poll, ppoll, select, pselect6, epoll_wait, nanosleep, clock_nanosleep):
# each is one wake-up. The system calls are counted with strace in a second
# interval after the CPU time is read, so that strace's own cost stays out of it.
# Needs Xvfb, xdotool and strace.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
seconds=${2:-10}
for tool in Xvfb xdotool strace; do
    command -v "$tool" >/dev/null || { echo "idle.sh: $tool is not installed" >&2; exit 1; }
done
[[ -x $build/velq && -d $build/demo ]] || { echo "idle.sh: no viewer or demo magazine in $build" >&2; exit 1; }

source "$source_dir/tests/e2e/xserver.bash"
work=$(mktemp -d /tmp/velq-idle-XXXXXX)
velq_pid=
finish() {
    [[ -n $velq_pid ]] && kill "$velq_pid" 2>/dev/null && wait "$velq_pid" 2>/dev/null
    stop_xserver
    rm -rf "$work"
}
trap finish EXIT
start_xserver "$work" || { cat "$work/xvfb.log" >&2; echo "idle.sh: Xvfb did not start" >&2; exit 1; }

unset SDL_VIDEODRIVER
XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy "$build/velq" --window --nosound </dev/null \
    >"$work/stdout" 2>"$work/stderr" &
velq_pid=$!
window=$(wait_for_window "$velq_pid" '^VELQ$') ||
    { cat "$work/stderr" >&2; echo "idle.sh: no 640x480 window titled VELQ" >&2; exit 1; }
xdotool windowfocus --sync "$window"

ticks_per_second=$(getconf CLK_TCK)
# utime + stime of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$velq_pid/stat"; }

measure() {
    local what=$1
    sleep 2  # let the page settle (the page flip, the first frames)
    local before after
    before=$(cpu_ticks)
    sleep "$seconds"
    after=$(cpu_ticks)
    timeout -s INT "$seconds" strace -f -qq -c -o "$work/strace.txt" -p "$velq_pid" 2>/dev/null || true
    local calls waits
    # strace -c: % time, seconds, usecs/call, calls, [errors,] name; calls is field 4.
    calls=$(awk '$NF == "total" { print $4 }' "$work/strace.txt")
    waits=$(awk '$NF ~ /^(poll|ppoll|select|pselect6|epoll_wait|epoll_pwait|nanosleep|clock_nanosleep)$/ { n += $4 }
                 END { print n + 0 }' "$work/strace.txt")
    printf '%-10s %9.2f%% %12s %12s\n' "$what" \
        "$(echo "($after - $before) * 100 / $ticks_per_second / $seconds" | bc -l)" "${calls:-0}" "$waits"
}

printf 'Idle viewer over %s s, demo magazine, sound off (%s)\n' "$seconds" "$build/velq"
printf '%-10s %10s %12s %12s\n' view "CPU share" "syscalls" "waits"
measure menu
xdotool key Return  # opens the first topic: its first article
measure article
