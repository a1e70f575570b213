#!/bin/sh
# The real program under Xvfb, asked to end by a signal while a dialog of its start is up: it ends
# as File > Exit does, the dialog taken as its Cancel: exit status 0 within the deadline, no lock
# file left, the start marker gone. One run per start dialog and signal:
#   choose     "Choose a Work Directory", the first start's question (no folder chosen yet)
#   workspace  "Workspace Not Restored", after a start that ended inside its restore (the marker)
#   nested     the start-of-day reminder that opens behind that warning while the start waits
#   reminder   the start-of-day reminder of a start without the welcome menu
# Usage: start-dialog-signal-xvfb.sh <orvanta>
# ORVANTA_TEST_WM=openbox: the same under that window manager.
set -eu
if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    exec xvfb-run -a -n "${ORVANTA_TEST_DISPLAY:-250}" -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

program=$1
scratch=$(mktemp -d)
pid=""
. "$(dirname "$0")/../support/stop-programs.sh"
. "$(dirname "$0")/../support/window-manager.sh"
. "$(dirname "$0")/../support/wait-for.sh"
trap 'stop $pid $wm_pid; rm -rf "$scratch"' EXIT
start_window_manager "${ORVANTA_TEST_WM:-}" "$scratch/wm.log"
unset QT_QPA_PLATFORM ORVANTA_WORK_DIR
marker=BWVQWork.loading
reminder="Register for the Solution Service Reminder"

window_up() { xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
fail() {
    echo "$case $signal: $*" >&2
    [ -f "$home/program.log" ] && cat "$home/program.log" >&2
    exit 1
}

# The program's own folders of a user inside $home.
user_folders() {
    home=$1
    mkdir -p "$home"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" HOME="$home"
}

# A work directory made by a first start that ended as Exit does; copied for each run below.
user_folders "$scratch/first"
ORVANTA_NO_FIRST_START_QUESTIONS=1 "$program" --work-dir "$scratch/first/Work" >"$scratch/first/program.log" 2>&1 &
pid=$!
wait_for 120 window_up "Orvanta" || { cat "$scratch/first/program.log" >&2; echo "no first start" >&2; exit 1; }
wait_for 60 test -f "$scratch/first/Work/BWVQPort.mdb" || { echo "no portfolio" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid" || { echo "the first start did not end as Exit does" >&2; exit 1; }
pid=""

for case in choose workspace nested reminder; do
    for signal in TERM INT; do
        user_folders "$scratch/$case-$signal"
        work="$home/Work"
        set --
        title=$reminder
        case $case in
        choose)
            title="Choose a Work Directory"
            work="$home/data/orvanta/Work"
            ;;
        workspace | nested)
            cp -a "$scratch/first/Work" "$work"
            cp -a "$scratch/first/config" "$home/config" 2>/dev/null || true
            # What a start that crashed inside its restore leaves behind.
            : >"$work/$marker"
            [ "$case" = workspace ] && title="Workspace Not Restored"
            set -- --work-dir "$work"
            ;;
        reminder)
            cp -a "$scratch/first/Work" "$work"
            cp -a "$scratch/first/config" "$home/config" 2>/dev/null || true
            # The user's choice of no welcome menu at the start (the Options' start-up page).
            sqlite3 "$work/BWVQMain.mdb" "INSERT INTO Settings VALUES ('Startup Option', 'None')"
            set -- --work-dir "$work"
            ;;
        esac
        if [ "$case" = choose ]; then
            "$program" "$@" >"$home/program.log" 2>&1 &
        else
            ORVANTA_NO_FIRST_START_QUESTIONS=1 "$program" "$@" >"$home/program.log" 2>&1 &
        fi
        pid=$!
        wait_for 60 window_up "$title" || fail "\"$title\" did not open"
        if [ "$case" = nested ]; then
            window_up "Workspace Not Restored" || fail "the reminder opened without the warning behind it"
        fi
        kill -s "$signal" "$pid"
        wait_for 20 ended || fail "still running 20 s after the signal"
        status=0
        wait "$pid" || status=$?
        pid=""
        [ "$status" -eq 0 ] || fail "exit status $status"
        locks=$(find "$home" -name '*.lock')
        [ -z "$locks" ] || fail "lock files left: $locks"
        [ ! -e "$work/$marker" ] || fail "the start marker was left"
        echo "$case $signal: ended, status 0, no lock file, no marker"
    done
done
