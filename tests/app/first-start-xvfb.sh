#!/bin/sh
# A new user's first start of the real program under Xvfb, with a window manager when one is named
# (Debian's openbox) and without: the work directory's question takes Return; the welcome screen
# stands over the main window, painted; "Start Working" is taken by the keyboard (a first run: Tab,
# Down to the last entry, Return) and by a click on it (a second run with a new user); the welcome
# then goes, the start's reminder takes Escape and the main window takes input again: its File >
# Compact Portfolio Files asks its question, which takes Return and compacts.
# Saves <artifacts>/welcome.png and <artifacts>/box.png.
# Usage: first-start-xvfb.sh <orvanta> <orvanta_screengrab> <artifacts folder>
# ORVANTA_TEST_WM=openbox: under that window manager (its pictures in <artifacts>/openbox).
set -eu
if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    # -noreset: the runs start the program one after another, and a server that resets when its
    # last client leaves refuses the next program's connection for that moment.
    exec xvfb-run -a -n "${ORVANTA_TEST_DISPLAY:-200}" -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

program=$1
grab=$2
manager=${ORVANTA_TEST_WM:-}
name=${manager:-no window manager}
artifacts=$3${manager:+/$manager}
mkdir -p "$artifacts"
scratch=$(mktemp -d)
pid=""
here=$(dirname "$0")
. "$here/../support/stop-programs.sh"
. "$here/../support/window-manager.sh"
. "$here/../support/wait-for.sh"
trap 'stop $pid $wm_pid; rm -rf "$scratch"' EXIT
unset QT_QPA_PLATFORM ORVANTA_WORK_DIR ORVANTA_NO_FIRST_START_QUESTIONS
start_window_manager "$manager" "$scratch/wm.log"

# The colours the welcome screen draws with: its menu entries (green, orange when marked) and the
# splash's full emblem (deep blue; the menu's emblem is faded).
green=008000
orange=ff7f00
deep_blue=143c78
# The banner's height: the body of the page lies below it.
banner=110

fail() {
    echo "$run ($name): $*" >&2
    "$grab" "$artifacts/failed-$run.png" >/dev/null 2>&1 || true
    [ -f "$home/program.log" ] && cat "$home/program.log" >&2
    exit 1
}
# The id of the visible top-level window of that title, none when there is none.
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
window_up() { [ -n "$(window_of "$1")" ]; }
window_gone() { ! window_up "$1"; }
# The welcome screen: the program's transient window titled Orvanta (the main window is another).
welcome_of() {
    for id in $(xdotool search --onlyvisible --name '^Orvanta$' 2>/dev/null); do
        if xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
welcome_up() { welcome_of >/dev/null; }
welcome_gone() { ! welcome_up; }
# Sets x y w h to the window's place on the screen.
place_of() {
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
        /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
}
body_has() { "$grab" --find "$1" "$x" $((y + banner)) "$w" $((h - banner)) >/dev/null 2>&1; }
# The welcome menu is up once the body shows its entries and no longer the splash's emblem.
menu_page_up() { body_has "$green" && ! body_has "$deep_blue"; }
# The window that has the X input focus is the given one: the keys go to it wherever the pointer is.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Starts the program as a new user and answers the work directory's question with Return.
first_start() {
    # The pointer out of the way: keys reach a window only by its focus.
    xdotool mousemove 1 1
    home="$scratch/$run"
    mkdir -p "$home"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" HOME="$home"
    work="$home/data/orvanta/Work"
    "$program" >"$home/program.log" 2>&1 &
    pid=$!
    wait_for 60 window_up "Choose a Work Directory" || fail "no question of the work directory"
    question=$(window_of "Choose a Work Directory")
    wait_for 10 has_keyboard "$question" || fail "the work directory's question has not the keyboard"
    xdotool key Return
    wait_for 20 window_gone "Choose a Work Directory" || fail "the work directory's question took no Return"
    wait_for 120 welcome_up || fail "no welcome screen"
    welcome=$(welcome_of)
    place_of "$welcome"
    wait_for 30 menu_page_up || fail "the welcome menu was not painted at $x,$y (${w}x$h)"
}

# After "Start Working": the welcome goes, the start's reminder takes Escape.
after_start_working() {
    wait_for 20 welcome_gone || fail "\"Start Working\" was not taken: the welcome screen stays"
    reminder="Register for the Solution Service Reminder"
    wait_for 60 window_up "$reminder" || fail "no reminder after \"Start Working\""
    wait_for 10 has_keyboard "$(window_of "$reminder")" || fail "the reminder has not the keyboard"
    xdotool key Escape
    wait_for 20 window_gone "$reminder" || fail "the reminder took no Escape"
}

# The keyboard run: Tab marks the first entry, Down goes to the last one, "Start Working".
run=keyboard
first_start
wait_for 10 has_keyboard "$welcome" || fail "the welcome screen has not the keyboard"
"$grab" "$artifacts/welcome.png" "$x" "$y" "$w" "$h" || fail "the welcome screen is blank"
echo "$run: welcome screen painted at $x,$y (${w}x$h), saved $artifacts/welcome.png"
xdotool key Tab Down Down Down Down Down
wait_for 10 body_has "$orange" || fail "the keys did not mark an entry"
entry=$("$grab" --find "$orange" "$x" $((y + banner)) "$w" $((h - banner)))
entry_x=$((${entry% *} - x))
entry_y=$((${entry#* } - y))
xdotool key Return
after_start_working
echo "$run: \"Start Working\" taken by Return"

# The user's own command: File (Alt+F), its ninth entry, Compact Portfolio Files.
xdotool key alt+f
sleep 0.5
xdotool key Down Down Down Down Down Down Down Down Return
wait_for 20 window_up "Compact Portfolio Files" || fail "File > Compact Portfolio Files asked nothing"
box=$(window_of "Compact Portfolio Files")
wait_for 10 has_keyboard "$box" || fail "the question has not the keyboard"
place_of "$box"
"$grab" "$artifacts/box.png" "$x" "$y" "$w" "$h" || fail "the question is blank"
echo "$run: question painted at $x,$y (${w}x$h), saved $artifacts/box.png"
xdotool key Return
wait_for 20 window_gone "Compact Portfolio Files" || fail "the question took no Return"
compacted() {
    sqlite3 "$work/BWVQPort.mdb" "SELECT count(*) FROM Messages WHERE Text LIKE 'The compact operation completed%'" \
        2>/dev/null | grep -qx 1
}
wait_for 30 compacted || fail "Return on the question did not compact the portfolio"
echo "$run: the question took Return and the portfolio was compacted"
stop $pid
pid=""

# The mouse run: a click on the entry where the keyboard found "Start Working".
run=mouse
first_start
xdotool mousemove $((x + entry_x)) $((y + entry_y))
wait_for 10 body_has "$orange" || fail "the pointer did not mark \"Start Working\""
xdotool click 1
after_start_working
echo "$run: \"Start Working\" taken by a click"
