#!/bin/bash
# What the Linux layer must get right about the desktop around the program, end
# to end on an X server of its own:
#   e2e_platform_test.sh native PATH_TO_zuna     (over our Linux layer)
#   e2e_platform_test.sh wine PATH_TO_zuna.exe   (the Windows build under Wine)
# Short taps of F5 each rebuild once (natively while another program has the
# focus); natively also: the window destroyed by another X client, and the X
# server going away. Needs HOLD_FOCUS, DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

KIND="$1"
PROGRAM="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

TAPS=10
HOLDER_PID=""

StartTest platform_

StartRun()
{
    mkdir -p "$1"
    cp "$DATA_DIR"/*.fx "$1/"
    StartProgram "$1"
    Check "$2: window appears" WaitFor 300 HasWindow
    WINDOW="$(FindWindow)"
    Check "$2: first build" WaitFor 300 BuildsAtLeast 1
}

HolderWindow()
{
    head -n 1 "$WORK/holder.txt" 2> /dev/null
}

FocusIs()
{
    [ -n "$1" ] && [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]
}

HolderPresses()
{
    grep -c '^press F5$' "$WORK/holder.txt"
}

HolderPressesAtLeast()
{
    [ "$(HolderPresses)" -ge "$1" ]
}

HolderHasFocus()
{
    FocusIs "$(HolderWindow)"
}

# Two frames presented one after the other since the call: the frame after the
# last build has polled the keyboard by then
TwoMoreFrames()
{
    Shot "$WINDOW" "$WORK/frame_a.png" &&
        WaitFor 120 DiffersFrom "$WINDOW" "$WORK/frame_a.png" "$WORK/frame_b.png" &&
        WaitFor 120 DiffersFrom "$WINDOW" "$WORK/frame_b.png" "$WORK/frame_c.png"
}

# --- Short taps of F5: every one rebuilds, once ---
StartRun "$WORK/taps" "taps"
if [ "$KIND" = native ]; then
    "$HOLD_FOCUS" > "$WORK/holder.txt" 2> "$WORK/holder_err.txt" &
    HOLDER_PID=$!
    Started "$HOLDER_PID"
    Check "another program's window takes the focus" WaitFor 60 HolderHasFocus
else
    # Wine learns key state only from the keys that reach its own windows
    xdotool windowfocus "$WINDOW" 2> /dev/null
    Check "the program's window has the focus" WaitFor 60 FocusIs "$WINDOW"
fi
TAPPED=0
for ((tap = 1; tap <= TAPS; tap++)); do
    BUILDS_BEFORE="$(Builds)"
    xdotool keydown F5
    sleep 0.02
    xdotool keyup F5
    # The next tap only once this one has built
    if ! WaitFor 120 BuildsAtLeast $((BUILDS_BEFORE + 1)); then
        echo "tap $tap of F5 brought no build"
        break
    fi
    TAPPED=$tap
done
Check "each of $TAPS taps of F5 built" [ "$TAPPED" -eq "$TAPS" ]
Check "frames go on after the last tap" TwoMoreFrames
echo "builds: $(Builds) (the first and one per tap)"
Check "$TAPS taps, $TAPS rebuilds" [ "$(Builds)" -eq $((TAPS + 1)) ]
Check "every rebuild compiles cleanly" CleanBuild $((TAPS + 1))
if [ "$KIND" = native ]; then
    Check "the other window still has the focus" HolderHasFocus
    # The holder reads its events in its own time: its count may still be coming
    Check "and it got every press of F5" WaitFor 120 HolderPressesAtLeast "$TAPS"
    Check "and no more" [ "$(HolderPresses)" -eq "$TAPS" ]
    kill "$HOLDER_PID" 2> /dev/null
    wait "$HOLDER_PID" 2> /dev/null
fi
SendKey "$WINDOW" Escape
Check "taps: Esc ends the run" WaitFor 120 Exited
Check "taps: exit 0" [ "$(ExitStatus)" = 0 ]

if [ "$KIND" = native ]; then
    # --- Another X client destroys the window: the run ends as a close does ---
    StartRun "$WORK/windowclose" "windowclose"
    Check "windowclose: particles are drawn" WaitFor 300 ShowsParticles "$WINDOW" "$WORK/before_close.png"
    xdotool windowclose "$WINDOW"
    Check "windowclose ends the run" WaitFor 120 Exited
    Check "windowclose: exit 0" [ "$(ExitStatus)" = 0 ]
    Check "windowclose: no X error on stderr" [ ! -s "$WORK/windowclose/err.txt" ]

    # --- The X server goes away: the run ends at once, status 1, Xlib's line ---
    StartRun "$WORK/xkill" "xkill"
    Check "xkill: particles are drawn" WaitFor 300 ShowsParticles "$WINDOW" "$WORK/before_kill.png"
    kill "$XVFB_PID"
    Check "the X server going away ends the run" WaitFor 60 Exited
    Check "xkill: exit 1" [ "$(ExitStatus)" = 1 ]
    Check "xkill: Xlib says the connection is lost" \
        grep -Eq "X connection to .* broken|XIO: +fatal IO error" "$WORK/xkill/err.txt"
fi

Finish
