# Sourced by the scripts that run the program: stop PID... ends the given programs and waits until
# they are gone (they still write their work directory as they end), at most ten seconds before
# they are killed outright, so that the caller may then remove their folders.
stop() {
    [ $# -gt 0 ] || return 0
    kill "$@" 2>/dev/null || true
    n=0
    while kill -0 "$@" 2>/dev/null && [ $n -lt 100 ]; do
        sleep 0.1
        n=$((n + 1))
    done
    kill -9 "$@" 2>/dev/null || true
    wait "$@" 2>/dev/null || true
}
