#!/bin/bash
# Start-ups that never fail silently or hang, on the Linux layer:
#   start_up_test.sh native PATH_TO_zuna
# - The reset race: the program's connection is held between its connect and its
#   X setup while another client connects and leaves. A server that resets when
#   its last client leaves closes the held connection (the program says so on
#   standard error); the servers the tools start (-noreset) never do.
# - ShowWindow's wait: a window destroyed by a window manager instead of being
#   mapped ends the run as a close does, and one that is never mapped still
#   starts, builds and quits on Esc.
# Needs HOLD_CONNECT, WM_STANDIN, DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

KIND="$1"
PROGRAM="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

RACE_STARTS=3
OWN_PIDS=()

EndOwn()
{
    local pid
    for pid in "${OWN_PIDS[@]}"; do
        kill "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    done
    OWN_PIDS=()
}

# The client number the server gave the process PID, from its audit log
ClientOf()
{
    sed -n "s/.*: client \([0-9]*\) connected from .* pid=$2 .*/\1/p" "$1" | head -n 1
}

Logged()
{
    grep -q "$2" "$1" 2> /dev/null
}

# HeldStart LOG DIR: starts the program in DIR with its X connection held, has
# one more client connect and leave, and lets the program go on once the server
# has seen that client go (LOG is the server's audit log)
HeldStart()
{
    local log="$1" dir="$2"
    mkdir -p "$dir/hold"
    cp "$DATA_DIR"/*.fx "$dir/"
    LD_PRELOAD="$HOLD_CONNECT" HOLD_CONNECT_DIR="$dir/hold" StartProgram "$dir"
    Check "$dir: the program's connection is held" WaitFor 120 test -e "$dir/hold/connected"
    xdotool search --name '^no such window$' > /dev/null 2>&1 &
    local other=$!
    wait "$other"
    local client
    client="$(ClientOf "$log" "$other")"
    Check "$dir: the other client was seen" [ -n "$client" ]
    Check "$dir: and seen leaving" WaitFor 60 Logged "$log" ": client ${client:-none} disconnected"
    touch "$dir/hold/release"
}

WindowOrExited()
{
    HasWindow || Exited
}

BuildOrExited()
{
    BuildsAtLeast 1 || Exited
}

NoWindowLeft()
{
    ! HasWindow
}

NotViewable()
{
    [ "$(xwininfo -id "$1" 2> /dev/null | awk '/Map State:/ {print $3}')" = IsUnMapped ]
}

# The window comes, the first build is clean, and the run ends on Esc with status 0
RunsAndQuits()
{
    local name="$1"
    WaitFor 300 WindowOrExited
    Check "$name: window appears" HasWindow
    WINDOW="$(FindWindow)"
    Check "$name: the first build ends" WaitFor 300 BuildOrExited
    Check "$name: and the program runs on" StillRunning
    Check "$name: builds clean" CleanBuild 1
    if [ -n "${2:-}" ]; then
        Check "$name: $2" "$3" "$WINDOW"
    fi
    SendKey "$WINDOW" Escape
    Check "$name: Esc ends the run" WaitFor 120 Exited
    Exited || kill "$PID"
    Check "$name: exit status 0" [ "$(ExitStatus)" = 0 ]
}

StartTest start_up_
SERVER_DISPLAY="$DISPLAY"

# --- The reset race on the servers the tools start: never a failed start ---
XVFB_LOG="$WORK/noreset_audit.log" LaunchXvfb 1920x1080x24 -audit 4 ||
    { Check "an audited server from tools/xvfb.sh starts" false; Finish; }
OWN_PIDS+=("$LAUNCHED_PID")
export DISPLAY="$LAUNCHED_DISPLAY"
for ((start = 1; start <= RACE_STARTS; start++)); do
    HeldStart "$WORK/noreset_audit.log" "$WORK/noreset_$start"
    RunsAndQuits "start $start of $RACE_STARTS on a -noreset server"
    Check "start $start: nothing on standard error" [ ! -s "$WORK/noreset_$start/err.txt" ]
done
EndOwn

# --- The same on a server that resets: the fault is real, and no longer silent ---
# -reset after the tools' -noreset: the last one given holds
XVFB_LOG="$WORK/reset_audit.log" LaunchXvfb 1920x1080x24 -audit 4 -reset ||
    { Check "a resetting server starts" false; Finish; }
OWN_PIDS+=("$LAUNCHED_PID")
RESETTING_DISPLAY="$LAUNCHED_DISPLAY"
export DISPLAY="$RESETTING_DISPLAY"
HeldStart "$WORK/reset_audit.log" "$WORK/reset"
Check "resetting server: the program ends by itself" WaitFor 120 Exited
Exited || kill "$PID"
Check "resetting server: exit status 1" [ "$(ExitStatus)" = 1 ]
Check "resetting server: zuna's line on standard output" \
    [ "$(tr -d '\r' < "$WORK/reset/out.txt")" = "Cant Open Window -> CreateWindowExA gave no window" ]
echo "standard error: $(cat "$WORK/reset/err.txt")"
Check "resetting server: one line on standard error names the display and why" \
    [ "$(cat "$WORK/reset/err.txt")" = "zuna: cannot open X display \"$RESETTING_DISPLAY\": the connection was refused or closed" ]
EndOwn

# --- A window manager that destroys the window instead of mapping it ---
export DISPLAY="$SERVER_DISPLAY"
"$WM_STANDIN" destroy > "$WORK/wm_destroy.txt" 2>&1 &
OWN_PIDS+=("$!")
Check "destroying window manager: ready" WaitFor 60 Logged "$WORK/wm_destroy.txt" "^ready"
mkdir -p "$WORK/destroyed"
cp "$DATA_DIR"/*.fx "$WORK/destroyed/"
StartProgram "$WORK/destroyed"
Check "destroyed before shown: the map request reached the window manager" \
    WaitFor 120 Logged "$WORK/wm_destroy.txt" "^map request"
Check "destroyed before shown: the program ends by itself" WaitFor 120 Exited
Exited || kill "$PID"
# Start-up cannot make a GL context on a window that is gone: it fails with
# zuna's line, and the layer says why
Check "destroyed before shown: exit status 1" [ "$(ExitStatus)" = 1 ]
Check "destroyed before shown: zuna's line on standard output" \
    [ "$(cat "$WORK/destroyed/out.txt")" = "Cant Create GL Context -> wglCreateContext gave no context" ]
echo "standard error: $(cat "$WORK/destroyed/err.txt")"
Check "destroyed before shown: one line on standard error says the window is gone" \
    grep -Eqx "zuna: glXCreateWindow on display \"$DISPLAY\" failed: X error 3 \(BadWindow.*\), request [0-9]+\.[0-9]+" \
    "$WORK/destroyed/err.txt"
Check "destroyed before shown: no window is left" NoWindowLeft
EndOwn

# --- A window manager that never maps the window ---
"$WM_STANDIN" drop > "$WORK/wm_drop.txt" 2>&1 &
OWN_PIDS+=("$!")
Check "dropping window manager: ready" WaitFor 60 Logged "$WORK/wm_drop.txt" "^ready"
mkdir -p "$WORK/unmapped"
cp "$DATA_DIR"/*.fx "$WORK/unmapped/"
StartProgram "$WORK/unmapped"
Check "never mapped: the map request reached the window manager" \
    WaitFor 120 Logged "$WORK/wm_drop.txt" "^map request"
RunsAndQuits "never mapped" "the window is still unmapped" NotViewable
EndOwn

Finish
