# Sourced, not run: StartXvfb SIZE [ARGS...] starts a virtual X server of its own
# (a free display number, no TCP), exports DISPLAY and sets XVFB_PID; StopXvfb ends
# it. LaunchXvfb SIZE [ARGS...] starts one more beside it, setting LAUNCHED_PID and
# LAUNCHED_DISPLAY without touching DISPLAY. The server's own messages go to
# $XVFB_LOG when it is set.
#
# NOTE: -noreset, because a server that resets when its last client leaves closes
# the connection of a client still in its setup at that instant: a program started
# just as a test's xdotool disconnects would find no display.

LaunchXvfb()
{
    local size="${1:-1920x1080x24}"
    shift || true
    local fd_file
    fd_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset "$@" 3> "$fd_file" > /dev/null 2> "${XVFB_LOG:-/dev/null}" &
    LAUNCHED_PID=$!
    local i
    for i in $(seq 1 240); do
        [ -s "$fd_file" ] && break
        kill -0 "$LAUNCHED_PID" 2> /dev/null || break
        sleep 0.25
    done
    if [ ! -s "$fd_file" ]; then
        rm -f "$fd_file"
        kill "$LAUNCHED_PID" 2> /dev/null
        wait "$LAUNCHED_PID" 2> /dev/null
        LAUNCHED_PID=""
        echo "Xvfb did not start" >&2
        return 1
    fi
    LAUNCHED_DISPLAY=":$(head -n 1 "$fd_file")"
    rm -f "$fd_file"
}

StartXvfb()
{
    LaunchXvfb "$@" || return 1
    XVFB_PID="$LAUNCHED_PID"
    export DISPLAY="$LAUNCHED_DISPLAY"
}

StopXvfb()
{
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2> /dev/null
        wait "$XVFB_PID" 2> /dev/null
        XVFB_PID=""
    fi
}
