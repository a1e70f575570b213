#!/bin/sh
# Installs the build tree under a scratch prefix and checks that the installed program, its engine
# libraries, data files and desktop entry are there and that the program runs from the prefix.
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
grep -q '^Exec=orvanta' "$prefix/share/applications/orvanta.desktop"
grep -q '^Icon=orvanta' "$prefix/share/applications/orvanta.desktop"
# The installed program finds its data folder from its own place and answers without a display.
env -u DISPLAY "$prefix/bin/orvanta" --version | grep -q '^Orvanta '
