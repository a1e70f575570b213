#!/bin/sh
# The first start in the default work directory under Xvfb: the program preloads the sample
# portfolio, its Portfolio View shows the sample groups, and the background processing computes
# the sample fields without posting a message. Saves a picture of the screen to
# <artifacts>/sample-portfolio.png.
# Usage: sample-portfolio-xvfb.sh <orvanta> <orvanta_screengrab> <artifacts folder>
# ORVANTA_TEST_WM=openbox: the same under that window manager (its pictures in <artifacts>/openbox).
set -eu
if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    exec xvfb-run -a -n "${ORVANTA_TEST_DISPLAY:-210}" -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

program=$1
grab=$2
artifacts=$3${ORVANTA_TEST_WM:+/$ORVANTA_TEST_WM}
mkdir -p "$artifacts"
picture="$artifacts/sample-portfolio.png"
rm -f "$picture"

scratch=$(mktemp -d)
. "$(dirname "$0")/../support/stop-programs.sh"
. "$(dirname "$0")/../support/window-manager.sh"
trap 'stop ${pid:-} $wm_pid; rm -rf "$scratch"' EXIT
start_window_manager "${ORVANTA_TEST_WM:-}" "$scratch/wm.log"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch"
unset QT_QPA_PLATFORM
export ORVANTA_NO_FIRST_START_QUESTIONS=1
# The application's default work directory: the first start there always preloads the sample.
work="$scratch/data/orvanta/Work"

"$program" --work-dir "$work" >"$scratch/program.log" 2>&1 &
pid=$!

i=0
found=""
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
if [ ! -s "$work/BWVQPort.mdb" ]; then
    echo "the default work directory did not receive the sample portfolio" >&2
    ls -la "$work" >&2
    exit 1
fi
# The background processing computes the sample fields (the prediction trains) without a message.
pending=1
i=0
while [ $i -lt 120 ]; do
    pending=$(sqlite3 "$work/BWVQPort.mdb" 'SELECT count(*) FROM "Fields" WHERE "Processing Type" <> 0' 2>/dev/null || echo 1)
    [ "$pending" = 0 ] && break
    sleep 0.5
    i=$((i + 1))
done
sleep 2
"$grab" "$picture"
echo "saved $picture"
if [ "$pending" != 0 ]; then
    echo "sample fields still pending after 60 s" >&2
    exit 1
fi
messages=$(sqlite3 "$work/BWVQPort.mdb" 'SELECT "Text" FROM "Messages"')
if [ -n "$messages" ]; then
    echo "the first start posted messages:" >&2
    echo "$messages" >&2
    exit 1
fi
echo "the sample fields computed without a message"
