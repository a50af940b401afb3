#!/bin/bash
# zuna on a set whose first frame never returns: Esc, held while the frame runs past
# the watchdog's limit, ends it with status 0 and one line on standard error saying
# the frame did not return. Nothing else reaches it: the frame runs on the thread
# that handles the window's messages.
#   hung_frame_test.sh native|wine PROGRAM
set -uo pipefail
KIND="$1"
PROGRAM="$2"
source "$(dirname "$0")/../../support/e2e_lib.sh"

StartTest hung_frame
SET="$WORK/never_ends"
mkdir -p "$SET"
cp "$DATA_DIR"/*.fx "$SET/"
# A loop's bounds do not make the frame long on llvmpipe (two nested loops of 2e9
# returned in under 30 s); its body does: 64 statements in it gave no frame in 30 minutes
BODY="$(for ((i = 0; i < 64; i++)); do echo "        k = k * 1.0000001 + 1e-7;"; done)"
cat > "$SET/tfvs.fx" << SHADER
#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
void main()
{
    float k = pos.x;
    for (int i = 0; i < 2000000000; i++) {
$BODY
        if (k > 1e30)
            k = pos.y;
    }
    nextpos = vec4(pos.xyz, k);
    nextacc = acc;
    nextstate = state;
}
SHADER

StartProgram "$SET"
Check "the set is built and the first frame begun" WaitFor 300 BuildsAtLeast 1
Check "and the frame does not return" StillRunning
# Held from here on: the frame's thread never looks, and past the limit the watchdog's does
xdotool keydown Escape
Check "Esc ends zuna" WaitFor 120 Exited
xdotool keyup Escape
STATUS="$(ExitStatus)"
tr -d '\r' < "$SET/err.txt" > "$SET/err.lf.txt"
echo "standard error: $(cat "$SET/err.lf.txt")"
Check "with status 0 (got $STATUS)" [ "$STATUS" = 0 ]
Check "and one line on standard error" [ "$(wc -l < "$SET/err.lf.txt")" -eq 1 ]
Check "saying the frame did not return" grep -qE "^zuna: the frame did not return in [0-9]+ s; quitting on Esc$" "$SET/err.lf.txt"
Check "the build's lines came out before it" [ "$(grep -c "glLinkProgram -> glGetError=" "$SET/out.txt")" -eq 2 ]
Finish
