# Sourced, not run: StartXvfb SIZE starts a virtual X server of its own (a free
# display number, no TCP), exports DISPLAY and sets XVFB_PID; StopXvfb ends it.

StartXvfb()
{
    local size="${1:-1920x1080x24}"
    local fd_file
    fd_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3> "$fd_file" > /dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 120); do
        [ -s "$fd_file" ] && break
        sleep 0.25
    done
    if [ ! -s "$fd_file" ]; then
        rm -f "$fd_file"
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$fd_file")"
    rm -f "$fd_file"
}

StopXvfb()
{
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2> /dev/null
        wait "$XVFB_PID" 2> /dev/null
        XVFB_PID=""
    fi
}
