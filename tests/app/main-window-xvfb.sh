#!/bin/sh
# Starts the real program on a fresh temporary work directory under Xvfb, waits for its main
# window, and saves a picture of the screen to <artifacts>/main-window.png. Fails when the window
# does not appear, the program ends early, or the picture is blank.
# A second copy started on the same work directory must say that the folder is in use.
# With the app test binary, the program of its user-path test then opens two charts and a
# spreadsheet one after another on the same screen and saves <artifacts>/three-windows.png.
# Usage: main-window-xvfb.sh <orvanta> <orvanta_screengrab> <artifacts folder> [<app_tests>]
# ORVANTA_TEST_WM=openbox: the same under that window manager (its pictures in <artifacts>/openbox).
set -eu
if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    exec xvfb-run -a -n "${ORVANTA_TEST_DISPLAY:-160}" -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

program=$1
grab=$2
artifacts=$3${ORVANTA_TEST_WM:+/$ORVANTA_TEST_WM}
tests=${4:-}
mkdir -p "$artifacts"
picture="$artifacts/main-window.png"
rm -f "$picture"

scratch=$(mktemp -d)
second=""
. "$(dirname "$0")/../support/stop-programs.sh"
. "$(dirname "$0")/../support/window-manager.sh"
trap 'stop ${pid:-} $second $wm_pid; rm -rf "$scratch"' EXIT
start_window_manager "${ORVANTA_TEST_WM:-}" "$scratch/wm.log"
# The program's registry and data folders stay inside the scratch folder.
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch"
unset QT_QPA_PLATFORM
export ORVANTA_NO_FIRST_START_QUESTIONS=1

"$program" --work-dir "$scratch/Work" >"$scratch/program.log" 2>&1 &
pid=$!

found=""
i=0
while [ $i -lt 120 ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended before its main window appeared:" >&2
        cat "$scratch/program.log" >&2
        exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"Orvanta"'; then
        found=yes
        break
    fi
    sleep 0.5
    i=$((i + 1))
done
if [ -z "$found" ]; then
    echo "no main window titled Orvanta within 60 s" >&2
    cat "$scratch/program.log" >&2
    exit 1
fi
# Let the window lay out and paint its panes and toolbars.
sleep 3

for f in BWVQMain.mdb BWVQPort.mdb; do
    if [ ! -s "$scratch/Work/$f" ]; then
        echo "the work directory lacks $f" >&2
        ls -la "$scratch/Work" >&2
        exit 1
    fi
done

"$grab" "$picture"
echo "saved $picture"

# The second copy: refused with the "Work Directory in Use" box, the first copy keeps running.
"$program" --work-dir "$scratch/Work" >"$scratch/second.log" 2>&1 &
second=$!
i=0
found=""
while [ $i -lt 60 ]; do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Work Directory in Use"'; then
        found=yes
        break
    fi
    if ! kill -0 "$second" 2>/dev/null; then
        break
    fi
    sleep 0.5
    i=$((i + 1))
done
if [ -z "$found" ]; then
    echo "the second copy on the same work directory did not say that it is in use" >&2
    cat "$scratch/second.log" >&2
    exit 1
fi
sleep 1
"$grab" "$artifacts/second-copy.png" || true
kill "$second" 2>/dev/null || true
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the first copy ended while the second was refused" >&2
    exit 1
fi
echo "a second copy on the same work directory was refused"

if [ -n "$tests" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    windows="$artifacts/three-windows.png"
    rm -f "$windows"
    if ! QT_QPA_PLATFORM=xcb ORVANTA_TEST_PICTURE="$windows" "$tests" \
        --gtest_filter='MainWindowUse.WindowsOpenedOneAfterAnotherLieInsideTheWindowArea' >"$scratch/windows.log" 2>&1; then
        echo "the three windows did not open inside the window area:" >&2
        cat "$scratch/windows.log" >&2
        exit 1
    fi
    if [ ! -s "$windows" ]; then
        echo "no picture of the three windows" >&2
        exit 1
    fi
    echo "saved $windows"
fi
