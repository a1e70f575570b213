#!/bin/sh
# The real program on a private session bus: it must take its bus name, answer a gdbus client as
# the README shows, name its failures with their codes, and leave its service file behind.
# Usage (under dbus-run-session): program-dbus.sh <orvanta>
set -eu
program=$1
scratch=$(mktemp -d)
pid=""
. "$(dirname "$0")/../../support/stop-programs.sh"
trap 'stop $pid; rm -rf "$scratch"' EXIT
# The program's registry and data folders stay inside the scratch folder.
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch"
export QT_QPA_PLATFORM=offscreen ORVANTA_NO_FIRST_START_QUESTIONS=1

"$program" --work-dir "$scratch/Work" >"$scratch/program.log" 2>&1 &
pid=$!

app() {
    member=$1
    shift
    gdbus call --session --dest com.brelwick.Orvanta --object-path /com/brelwick/Orvanta/Application \
        --method "com.brelwick.Orvanta.Application.$member" "$@"
}

i=0
until app GetVersion >"$scratch/version" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended before it answered on the bus:" >&2
        cat "$scratch/program.log" >&2
        exit 1
    fi
    i=$((i + 1))
    if [ $i -ge 120 ]; then
        echo "the program did not answer on the bus" >&2
        exit 1
    fi
    sleep 0.5
done

fail() {
    echo "$1" >&2
    exit 1
}
grep -q "4.0" "$scratch/version" || fail "GetVersion: $(cat "$scratch/version")"
app GetWorkDirectory | grep -q "$scratch/Work/" || fail "GetWorkDirectory: $(app GetWorkDirectory)"
app GetWorkDirectoryOpen | grep -q true || fail "the work directory is not open"
app GetTradingStyles | grep -q "/com/brelwick/Orvanta/TradingStyle/" || fail "GetTradingStyles: $(app GetTradingStyles)"
if app FindDataSeries "nothing" >"$scratch/error" 2>&1; then
    fail "FindDataSeries found a series that does not exist"
fi
grep -q "com.brelwick.Orvanta.Error.SubscriptOutOfRange: 0x800A0009" "$scratch/error" ||
    fail "FindDataSeries error: $(cat "$scratch/error")"
grep -q "Exec=\"$program\" -automation" "$XDG_DATA_HOME/dbus-1/services/com.brelwick.Orvanta.service" ||
    fail "no service file"

# The README's gdbus example: a file imported into group 1, its series found by name, its bars read.
printf 'Date,Open,High,Low,Close,Volume\n01/13/2003,10,11,9,10.5,1000\n01/14/2003,10.5,12,10,11.5,2000\n' \
    >"$scratch/acme.txt"
gdbus call --session --dest com.brelwick.Orvanta --object-path /com/brelwick/Orvanta/Group/1 \
    --method com.brelwick.Orvanta.Group.ImportDataFromFile "$scratch/acme.txt" false >/dev/null ||
    fail "ImportDataFromFile refused the file"
i=0
until app FindDataSeries ACME >"$scratch/found" 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 120 ] || fail "the imported series did not appear: $(cat "$scratch/program.log")"
    sleep 0.5
done
series=$(sed -n "s/^(objectpath '\(.*\)',)$/\1/p" "$scratch/found")
# The series is named before its bars are written: read until they are there.
i=0
until gdbus call --session --dest com.brelwick.Orvanta --object-path "$series" \
    --method com.brelwick.Orvanta.DataSeries.GetData "['Close','Volume']" 0.0 0.0 >"$scratch/bars" &&
    grep -qxF "([37634.0, 37635.0], [10.5, 1000.0, 11.5, 2000.0])" "$scratch/bars"; do
    i=$((i + 1))
    [ $i -lt 60 ] || fail "GetData of $series: $(cat "$scratch/bars")"
    sleep 0.5
done
# A file the import refuses: the client's error and the message list say why, as the wizard would.
printf 'no dates here\njust words\n' >"$scratch/notes.txt"
if gdbus call --session --dest com.brelwick.Orvanta --object-path /com/brelwick/Orvanta/Group/1 \
    --method com.brelwick.Orvanta.Group.ImportDataFromFile "$scratch/notes.txt" false >"$scratch/refused" 2>&1; then
    fail "ImportDataFromFile queued a file without dates"
fi
grep -q "com.brelwick.Orvanta.Error.Fail: 0x80004005: notes.txt - There are no fields currently selected as date" \
    "$scratch/refused" || fail "ImportDataFromFile's error: $(cat "$scratch/refused")"
i=0
until sqlite3 -readonly "$scratch/Work/BWVQPort.mdb" "SELECT [Text] FROM [Messages]" 2>/dev/null |
    grep -q "^notes.txt - There are no fields currently selected as date fields"; do
    i=$((i + 1))
    [ $i -lt 60 ] || fail "the refusal is not in the message list: $(sqlite3 -readonly "$scratch/Work/BWVQPort.mdb" \
        "SELECT [Text] FROM [Messages]" 2>&1)"
    sleep 0.5
done
echo "the program answers on the bus"
