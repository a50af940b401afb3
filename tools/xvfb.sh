# Sourced, not run: StartXvfb SIZE [ARGS...] starts a virtual X server of its own
# (a free display number, no TCP), exports DISPLAY and sets XVFB_PID; StopXvfb ends
# it. LaunchXvfb SIZE [ARGS...] starts one more beside it, setting LAUNCHED_PID and
# LAUNCHED_DISPLAY without touching DISPLAY. The server's own messages go to
# $XVFB_LOG when it is set; a server that does not start has them shown. Sourced
# by tools/lib.sh, whose trap ends every server started here.
#
# NOTE: -noreset, because a server that resets when its last client leaves closes
# the connection of a client still in its setup at that instant: a program started
# just as a test's xdotool disconnects would find no display.

# NOTE: a server that ends before it offers a display is started again, up to
# XVFB_ATTEMPTS times, each failure shown with the server's messages: Xvfb can lose
# a display number to another server starting or ending at the same instant, and
# a test's X server failing is not a fault of what the test runs on it. One that
# never offers a display in 60 s is not started again.
XVFB_ATTEMPTS=3

LaunchXvfb()
{
    local attempt
    for ((attempt = 1; attempt <= XVFB_ATTEMPTS; attempt++)); do
        LaunchXvfbOnce "$@" && return 0
        [ "$LAUNCH_ENDED" = 1 ] || return 1
        if [ "$attempt" -lt "$XVFB_ATTEMPTS" ]; then
            echo "Xvfb: starting it again (attempt $((attempt + 1)) of $XVFB_ATTEMPTS)" >&2
        fi
    done
    return 1
}

# One start; LAUNCH_ENDED is 1 when the server ended by itself before its display came
LaunchXvfbOnce()
{
    local size="${1:-1920x1080x24}"
    shift || true
    local fd_file log
    fd_file="$(mktemp)"
    log="${XVFB_LOG:-$(mktemp)}"
    # NOTE: in a session of its own, so that Ctrl+C on the terminal ends the program
    # on it and not the server first; the trap ends the server by its pid. Sourced by
    # scripts, which run it without job control: setsid then execs, with no fork, so
    # $! is the server's
    setsid Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset "$@" 3> "$fd_file" > /dev/null 2> "$log" &
    LAUNCHED_PID=$!
    Started "$LAUNCHED_PID"
    LAUNCH_ENDED=0
    local i status=""
    for i in $(seq 1 240); do
        [ -s "$fd_file" ] && break
        if ! kill -0 "$LAUNCHED_PID" 2> /dev/null; then
            wait "$LAUNCHED_PID" 2> /dev/null
            status=$?
            break
        fi
        sleep 0.25
    done
    if [ ! -s "$fd_file" ]; then
        rm -f "$fd_file"
        if [ -z "$status" ]; then
            kill "$LAUNCHED_PID" 2> /dev/null
            wait "$LAUNCHED_PID" 2> /dev/null
            echo "Xvfb did not start: no display number after 60 s; its messages:" >&2
        else
            LAUNCH_ENDED=1
            echo "Xvfb did not start: it ended with status $status; its messages:" >&2
        fi
        sed 's/^/  /' "$log" >&2
        [ -n "${XVFB_LOG:-}" ] || rm -f "$log"
        LAUNCHED_PID=""
        return 1
    fi
    # The server keeps writing to the open file; only the name goes
    [ -n "${XVFB_LOG:-}" ] || rm -f "$log"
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
