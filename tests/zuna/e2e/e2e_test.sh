#!/bin/bash
# The real program end to end, on an X server of its own, driven as a user would:
#   e2e_test.sh native PATH_TO_zuna     (over our Linux layer)
#   e2e_test.sh wine PATH_TO_zuna.exe   (the Windows build under Wine)
# Needs SEND_CLOSE, COUNT_FRAMES, DATA_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

KIND="$1"
PROGRAM="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

StartTest e2e_

# --- No X display: one clear line, exit status 1 ---
if [ "$KIND" = native ]; then
    mkdir -p "$WORK/nodisplay"
    (cd "$WORK/nodisplay" && env -u DISPLAY "$PROGRAM" > out.txt 2> err.txt)
    status=$?
    Check "no display exits 1" [ "$status" -eq 1 ]
    Check "no display prints one line" [ "$(wc -l < "$WORK/nodisplay/out.txt")" -eq 1 ]
    Check "no display names the window" grep -q "^Cant Open Window -> " "$WORK/nodisplay/out.txt"
fi

# --- A full run: window, particles, motion, F5 rebuilds, broken shader, Esc ---
RUN="$WORK/run"
mkdir -p "$RUN"
cp "$DATA_DIR"/*.fx "$RUN/"
StartProgram "$RUN"

Check "window named ZUNA appears" WaitFor 300 HasWindow
WINDOW="$(FindWindow)"
ClientGeometry "$WINDOW"
Check "client area is 1280 x 720" [ "$CLIENT_W" = 1280 -a "$CLIENT_H" = 720 ]
if [ "$KIND" = native ]; then
    Check "client area at (0, 0)" [ "$CLIENT_X" = 0 -a "$CLIENT_Y" = 0 ]
fi

Check "first build prints its lines" WaitFor 300 BuildsAtLeast 1
Check "first build compiles cleanly" CleanBuild 1
Check "particles are drawn" WaitFor 300 ShowsParticles "$WINDOW" "$WORK/first.png"
Lit "$WORK/first.png"
echo "lit share of the client area: $LIT_SHARE, distinct colours: $COLOURS"
Check "a fair share of the client area is lit" Above "$LIT_SHARE" 0.05
Check "not one flat colour" [ "$COLOURS" -gt 50 ]
Check "the particles move" WaitFor 300 DiffersFrom "$WINDOW" "$WORK/first.png" "$WORK/second.png"

# Another colour, then F5: the build lines come again and the picture turns green
cat > "$RUN/renderfs.fx" << 'EOF'
#version 330
out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
EOF
PressF5UntilBuilds 2 "$WINDOW"
Check "F5 rebuilds with the new fragment stage" BuildsAtLeast 2
Check "the new colour shows" WaitFor 300 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"

# A broken update stage, then F5: its compile log shows and the run goes on
echo "#version 330
void main() { this is not glsl }" > "$RUN/tfvs.fx"
BUILDS_BEFORE="$(Builds)"
PressF5UntilBuilds $((BUILDS_BEFORE + 1)) "$WINDOW"
Check "broken update stage prints its compile log" grep -q "^\[name=VertexShader\]" "$RUN/out.txt"
Check "and the link log" grep -q "^\[glGetProgramInfoLog\]" "$RUN/out.txt"
Check "the run goes on" FramesKeepComing "$WINDOW"
Check "frames still come after the broken build" WaitFor 300 DiffersFrom "$WINDOW" "$WORK/green.png" "$WORK/after_broken.png"

SendKey "$WINDOW" Escape
Check "Esc ends the run" WaitFor 120 Exited
Check "Esc exits 0" [ "$(ExitStatus)" = 0 ]

# --- Closing the window ends the run with exit status 0 ---
CLOSE="$WORK/close"
mkdir -p "$CLOSE"
cp "$DATA_DIR"/*.fx "$CLOSE/"
StartProgram "$CLOSE"
Check "window appears again" WaitFor 300 HasWindow
WINDOW="$(FindWindow)"
Check "it builds" WaitFor 300 BuildsAtLeast 1
if [ "$KIND" = native ]; then
    "$SEND_CLOSE" "$WINDOW"
    Check "WM_DELETE_WINDOW ends the run" WaitFor 120 Exited
else
    SendAltF4 "$WINDOW"
    Check "Alt+F4 ends the run" WaitFor 120 Exited
fi
Check "closing exits 0" [ "$(ExitStatus)" = 0 ]

Finish
