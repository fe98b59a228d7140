# Shared by the end-to-end scripts that run VELQ in the background: source it.

# wait_for_end PID SECONDS: waits up to SECONDS for the process to end; status 0
# when it has ended, 1 when it still runs.
wait_for_end() {
    local _
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}
