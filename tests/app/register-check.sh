#!/bin/sh
# "/regserver" and "/register" without a display write the service file that lets an automation
# client start the program, "/unregserver" removes it, and each ends with 0 without opening a window.
#   register-check.sh PROGRAM
set -eu
program=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
service="$data/dbus-1/services/com.brelwick.Orvanta.service"
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$data" "$program" "$1"
}
for switch in /regserver /register; do
    rm -f "$service"
    run "$switch"
    if ! grep -q '^Exec=".*" -automation$' "$service"; then
        echo "$switch wrote no service file" >&2
        exit 1
    fi
done
run /unregserver
if [ -e "$service" ]; then
    echo "/unregserver left the service file" >&2
    exit 1
fi
