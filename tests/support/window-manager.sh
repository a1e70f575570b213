# Sourced by the scripts that run the program under Xvfb. start_window_manager NAME [LOG] starts
# that window manager (Debian's openbox) on $DISPLAY and returns once it manages the screen (it
# announces itself on the root window); its process id is then in wm_pid, for stop. Without a name
# it does nothing: the same script runs with and without a window manager.
wm_pid=""
start_window_manager() {
    [ -n "${1:-}" ] || return 0
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "no window manager $1 (scripts/install-deps installs it)" >&2
        return 1
    fi
    case $1 in
    openbox) "$1" --sm-disable >"${2:-/dev/null}" 2>&1 & ;;
    *) "$1" >"${2:-/dev/null}" 2>&1 & ;;
    esac
    wm_pid=$!
    n=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ! kill -0 "$wm_pid" 2>/dev/null || [ $n -ge 200 ]; then
            echo "the window manager $1 did not start" >&2
            return 1
        fi
        sleep 0.05
        n=$((n + 1))
    done
}
