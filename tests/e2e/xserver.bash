# A private X server for the real-window tests, sourced by them:
#   begin_x_test NAME       ends the test with SKIP when Xvfb or xdotool is missing;
#                           makes $work (a scratch folder) and, on exit, ends the run
#                           in $velq_pid, the X server and the folder
#   start_xserver WORK [XVFB OPTION...]   starts Xvfb, exports DISPLAY; returns 1 when it
#                                         does not answer (the reason is in WORK/xvfb.log)
#   stop_xserver                          ends it (safe when none was started)
#   wait_for_window PID TITLE             prints the id of a 640x480 window whose title
#                                         matches the regular expression TITLE, once
#                                         one is mapped; returns 1, saying why on
#                                         standard error, when PID ends first or none
#                                         comes within 20 s (a splash shown while
#                                         loading may carry the title at its own size)
#
# Xvfb picks a free display number itself and writes it to a descriptor, so tests
# running side by side never race for one (its lock files make the choice atomic).
# -noreset: by default an X server resets when its last client disconnects, and a
# client connecting during that reset is refused ("no display could be opened");
# the readiness probe below is such a last client, so without it the program
# started next could meet the reset, more often the busier the machine is.
# -nolisten tcp -ac: local connections only, and no authority file to race for.
xserver_pid=

start_xserver() {
    local work=$1
    shift
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac -noreset "$@" \
        3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
    xserver_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -s $work/xvfb.display ]] && break
        kill -0 "$xserver_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    [[ -s $work/xvfb.display ]] || return 1
    export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

stop_xserver() {
    if [[ -n $xserver_pid ]]; then
        kill "$xserver_pid" 2>/dev/null
        wait "$xserver_pid" 2>/dev/null
    fi
    xserver_pid=
}

wait_for_window() {
    local pid=$1 title=$2 _ candidate
    for _ in $(seq 200); do
        for candidate in $(xdotool search --name "$title" 2>/dev/null); do
            if xdotool getwindowgeometry "$candidate" 2>/dev/null | grep -q "Geometry: 640x480"; then
                echo "$candidate"
                return 0
            fi
        done
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared" >&2; return 1; }
        sleep 0.1
    done
    echo "no 640x480 window titled '$title' within 20 s" >&2
    return 1
}

work=
velq_pid=

end_x_test() {
    [[ -n $velq_pid ]] && kill -KILL "$velq_pid" 2>/dev/null && wait "$velq_pid" 2>/dev/null
    stop_xserver
    [[ -n $work ]] && rm -rf "$work"
}

begin_x_test() {
    local tool
    for tool in Xvfb xdotool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 0
        fi
    done
    work=$(mktemp -d "/tmp/velq-$1-XXXXXX")
    trap end_x_test EXIT
}
