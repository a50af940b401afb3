#!/bin/bash
# Keeps the guide's quotes of zuna-live true: every ```live-output block of
# docs/shaders.md is what the real program prints in the session named above it.
#   live_blocks_test.sh PATH_TO_zuna-live [CASE...]
# GUIDE (default docs/shaders.md) and WORK_DIR (default build/guide-live) may be set.
#
# A block belongs to the comment right above it (only blank lines between):
#   <!-- live: session -->
#   ```live-output
#   $ zuna-live galaxy
#   zuna-live: watching /home/you/galaxy; ...
#   ```
# Its first line is the command, run in a scratch folder that holds a copy of
# data/ named galaxy; while it runs, the Session of tests/guide/live_cases/NAME.sh
# edits the files and presses the keys, and then Esc ends it. The block's other
# lines must be all that it printed, in order, where the scratch folder reads
# /home/you, and where what a run's timing decides is left out of the comparison:
# the passes' times, frame numbers (a finding's --at K too), the primitives
# counted at a frame, and the particles a finding counts and names (how many were
# born again before the build came), at its first frame and at the frame it was
# met at alike; a long run's progress lines are left out.
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
PROGRAM="$(realpath "$1")"
shift
GUIDE="${GUIDE:-$ROOT/docs/shaders.md}"
WORK="${WORK_DIR:-$ROOT/build/guide-live}"
DATA_DIR="$ROOT/data"
CASES_DIR="$HERE/live_cases"
KIND=native
source "$ROOT/tests/support/e2e_lib.sh"
source "$HERE/command_blocks.sh"
export MESA_SHADER_CACHE_DISABLE=true

rm -rf "$WORK"
mkdir -p "$WORK/blocks" "$WORK/numbered"

# What a run's timing decides, the same in the guide and in the run; the particle
# a carried NaN is first met at moves with it, and with the particle whether the
# copy's NaN has the real run's sign bit
Figures()
{
    sed -E -e 's/[0-9]+(\.[0-9]+)? ms/N ms/g' -e 's/frame [0-9]+/frame N/g' -e 's/frame-[0-9]+\.png/frame-N.png/g' \
        -e 's/--at [0-9]+/--at N/g' -e 's/[0-9,]+ (primitives|points) drawn/N \1 drawn/g' \
        -e 's/[0-9,]+ particles/N particles/g' -e 's/[0-9,]+ at frame N/N at frame N/g' -e 's/particle [0-9]+/particle N/g' \
        -e 's/--trace [0-9]+/--trace N/g' \
        -e "s/ \\(in the instrumented copy's run, whose outputs differ from the real run's\\)//"
}

WaitLine()
{
    local limit=$(($(date +%s) + $1))
    while ! grep -qE "$2" "$SCRATCH/out.txt"; do
        [ "$(date +%s)" -ge "$limit" ] && return 1
        kill -0 "$PID" 2> /dev/null || return 1
        sleep 0.05
    done
}

Focus()
{
    local window
    WaitFor 120 eval '[ -n "$(xdotool search --name "^zuna-live: " 2> /dev/null)" ]' || return 1
    window="$(xdotool search --name '^zuna-live: ' | head -n 1)"
    xdotool windowfocus "$window" 2> /dev/null
    WaitFor 60 eval '[ "$(xdotool getwindowfocus)" = "'"$window"'" ]'
}

RunCase()
{
    local case="$1" block="$WORK/blocks/$1"
    SCRATCH="$WORK/$1"
    if [ ! -f "$CASES_DIR/$case.sh" ] || [ ! -f "$block.txt" ]; then
        Check "$case: the case is in tests/guide/live_cases and the guide quotes it" false
        return
    fi
    unset -f Session
    source "$CASES_DIR/$case.sh"
    echo "--- case $case: $(cat "$block.command")"
    mkdir -p "$SCRATCH/galaxy"
    cp "$DATA_DIR"/*.fx "$SCRATCH/galaxy/"
    (
        cd "$SCRATCH" || exit 99
        export PROGRAM
        exec bash -c 'zuna-live() { exec "$PROGRAM" "$@"; }; '"$(cat "$block.command")"
    ) > "$SCRATCH/out.txt" 2> "$SCRATCH/err.txt" &
    PID=$!
    Started "$PID"
    (cd "$SCRATCH" && Session)
    Check "$case: the session ran" [ $? = 0 ]
    Focus && xdotool key Escape
    WaitFor 120 eval '! kill -0 '"$PID"' 2> /dev/null'
    wait "$PID"
    local status=$?
    Check "$case: exit status 0 ($status)" [ "$status" = 0 ]
    # A run's progress line comes only on a machine slow enough to take a second over it
    sed "s|$SCRATCH|/home/you|g" "$SCRATCH/out.txt" | grep -vE '^(--at [0-9]+|Left|,|Page Up|Page Down|Home): [0-9,]+ of [0-9,]+ updates?, at frame [0-9,]+; Esc quits$' |
        Figures > "$SCRATCH/printed.txt"
    Figures < "$block.txt" > "$SCRATCH/quoted.txt"
    local differences
    differences="$(diff --label "the guide's block" --label "what zuna-live printed" -u "$SCRATCH/quoted.txt" \
        "$SCRATCH/printed.txt" | head -n 20)"
    [ -n "$differences" ] && echo "$differences"
    Check "$case: the block on line $(cat "$block.line") of $(basename "$GUIDE") is what zuna-live printed" \
        [ -z "$differences" ]
}

AtExit Finish
problems="$(ExtractCommandBlocks live zuna-live)"
[ -n "$problems" ] && echo "$problems"
Check "every live-output block names a case and starts with its command" [ -z "$problems" ]
QUOTED=()
for block in "$WORK"/blocks/*.txt; do
    [ -f "$block" ] && QUOTED+=("$(basename "$block" .txt)")
done
Check "the guide quotes zuna-live" [ "${#QUOTED[@]}" -gt 0 ]
for file in "$CASES_DIR"/*.sh; do
    Check "live case $(basename "$file" .sh) is quoted in the guide" [ -f "$WORK/blocks/$(basename "$file" .sh).txt" ]
done

StartTestXvfb
if [ $# -gt 0 ]; then
    CASES=("$@")
else
    CASES=("${QUOTED[@]}")
fi
for CASE in "${CASES[@]}"; do
    RunCase "$CASE"
done
