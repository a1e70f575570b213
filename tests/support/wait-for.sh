# Sourced by the scripts that run the program: wait_for SECONDS COMMAND... is true once the command
# succeeds, false when the deadline passed first (it tries every tenth of a second).
wait_for() {
    deadline=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
