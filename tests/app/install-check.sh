#!/bin/sh
# Installs the build tree under a scratch prefix and checks that the installed program, its engine
# libraries, data files, desktop entry and D-Bus interface files are there and that the program
# runs from the prefix.
#   install-check.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" > /dev/null

for file in bin/orvanta lib/orvanta/Topology/VQB_0100.so share/orvanta/Seed/BWVQSeed.mdb \
            share/orvanta/BWVQSym.mdb share/applications/orvanta.desktop \
            share/icons/hicolor/scalable/apps/orvanta.svg; do
    if [ ! -e "$prefix/$file" ]; then
        echo "not installed: $file" >&2
        exit 1
    fi
done
if [ -n "$(find "$prefix/share/orvanta" -name '*.lock' -o -name '*-wal' -o -name '*-shm' -o -name '*-journal')" ]; then
    echo "a database lock or journal was installed" >&2
    exit 1
fi
# Every class's D-Bus interface file, as checked in, where D-Bus tools look for them.
source=$(cd "$(dirname "$0")/../.." && pwd)
interfaces=0
for file in "$source"/automation/dbus/interfaces/*.xml; do
    interfaces=$((interfaces + 1))
    if ! cmp -s "$file" "$prefix/share/dbus-1/interfaces/$(basename "$file")"; then
        echo "not installed as checked in: share/dbus-1/interfaces/$(basename "$file")" >&2
        exit 1
    fi
done
if [ "$interfaces" -eq 0 ] || [ "$(ls "$prefix/share/dbus-1/interfaces" | wc -l)" -ne "$interfaces" ]; then
    echo "the installed D-Bus interface files are not the checked-in set" >&2
    exit 1
fi
grep -q '^Exec=orvanta' "$prefix/share/applications/orvanta.desktop"
grep -q '^Icon=orvanta' "$prefix/share/applications/orvanta.desktop"
# The installed program finds its data folder from its own place and answers without a display.
env -u DISPLAY "$prefix/bin/orvanta" --version | grep -q '^Orvanta '
