#!/bin/bash
# Keeps the author's guide true: runs the real program for every case that
# docs/shaders.md quotes and checks each of its ```output blocks against what that
# run printed.
#   guide_test.sh PATH_TO_zuna [CASE...]
#   guide_test.sh PATH_TO_zuna --blocks
# Named cases run by themselves, --blocks checks only that the guide's blocks and
# the cases agree, and without either it does both for every case (ctest runs each
# apart). COUNT_PRESENTS is needed; GUIDE (default docs/shaders.md) and WORK_DIR
# (default build/guide) may be set.
#
# In the guide, an output block belongs to the case named by the comment right
# above it (only blank lines between):
#   <!-- case: typo-update -->
#   ```output
#   ...
# Each case is tests/guide/cases/NAME.sh. It runs in a scratch directory holding
# copies of data/*.fx and defines Prepare (the change, made before the start) and
# Run (what happens once the first build has printed; it may change files, call
# Rebuild to hold F5 until the next build, Tap to tap it once, and Screen to check
# the picture).
# STARTUP_FAILS=1 marks a case whose run ends before any build, DISPLAY_KIND
# (none, or no-glx for an X server without GLX) the display it runs on.
# PROGRAM_ENV (NAME=VALUE words) is set for the program's run alone.
#
# A block matches when its lines appear in the run's output one after another,
# exactly, blank lines included. Two placeholders: a line "..." stands for any
# number of lines left out, and a program name written N ("DEBUG ctrl_prog=N")
# for any name, since how many builds a held F5 makes varies. Mesa's own log lines
# are quoted as this Mesa prints them (the version is named in the guide), so a
# new Mesa that words a log differently fails here, naming the line.
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
PROGRAM="$(realpath "$1")"
shift
GUIDE="${GUIDE:-$ROOT/docs/shaders.md}"
# A folder for each run, named after its first case, so that runs may go side by side
WORK_NAME="${1:-all}"
WORK="${WORK_DIR:-$ROOT/build/guide}/${WORK_NAME#--}"
DATA_DIR="$ROOT/data"
CASES_DIR="$HERE/cases"
SHADER_FILES=(tfvs.fx rendervs.fx rendergs.fx renderfs.fx)
KIND=native
source "$ROOT/tests/support/e2e_lib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/blocks"

# --- The guide's output blocks, each with its case and line ---
# Writes blocks/NNN.case, NNN.line and NNN.txt; prints a line for every block
# without a case or without a quoted line, and every case comment without a block.
ExtractBlocks()
{
    awk -v dir="$WORK/blocks" -v marker=case -v kind=output -f "$HERE/guide_blocks.awk" "$GUIDE"
}

# BlockFound BLOCK OUTPUT: the block's lines run together in the output, "..." aside;
# otherwise prints the first line that is missing or out of place
BlockFound()
{
    awk '
        FNR == 1 { part++ }
        part == 1 { block[++m] = $0; next }
        { sub(/\r$/, ""); out[++n] = $0 }
        # A program name written N stands for any name
        function LineMatches(printed, quoted) {
            if (quoted ~ /^DEBUG (ctrl|render)_prog=N$/)
                return printed ~ ("^" substr(quoted, 1, length(quoted) - 1) "[0-9]+$")
            return printed == quoted
        }
        function Matches(at, from, to,    k) {
            for (k = from; k <= to; k++)
                if (!LineMatches(out[at + k - from], block[k]))
                    return 0
            return 1
        }
        END {
            position = 1
            b = 1
            while (b <= m) {
                if (block[b] == "...") { b++; continue }
                e = b
                while (e + 1 <= m && block[e + 1] != "...")
                    e++
                found = 0
                for (at = position; at + e - b <= n; at++)
                    if (Matches(at, b, e)) { found = at; break }
                if (!found) {
                    for (k = b; k <= e; k++) {
                        seen = 0
                        for (i = 1; i <= n; i++)
                            if (LineMatches(out[i], block[k])) { seen = 1; break }
                        if (!seen) { printf "never printed: \"%s\"\n", block[k]; exit 1 }
                    }
                    printf "printed, but not in this order or not together: lines %d to %d of the block\n", b, e
                    exit 1
                }
                position = found + e - b + 1
                b = e + 1
            }
        }
    ' "$1" "$2"
}

# --- What a case's Run may call ---

# Holds F5 until the next build has printed, then lets frames pass until F5 is up for the program
Rebuild()
{
    PressF5UntilBuilds $(($(Builds) + 1)) "$WINDOW" 2> /dev/null
    Check "$CASE: frames go on after F5" FramesPresented 3
    SETTLED_BUILDS="$(Builds)"
}

# Taps F5 once, waits for the build it makes, lets the frames pass in which the tap
# could still build, and checks that the tap made one build and no more
Tap()
{
    local before
    before="$(Builds)"
    xdotool key F5 2> /dev/null
    Check "$CASE: a tap of F5 rebuilds" WaitFor 300 BuildsAtLeast $((before + 1))
    Check "$CASE: frames go on after the tap" FramesPresented 3
    Check "$CASE: one tap, one build" [ "$(Builds)" = $((before + 1)) ]
    SETTLED_BUILDS="$(Builds)"
}

# ShotSignature FILE: the pixels' hash, blind to the file's time stamps
ShotSignature()
{
    identify -format "%#" "$1" 2> /dev/null
}

# TakeShot: a new shot, its share of lit pixels (LIT_SHARE), colours (COLOURS) and channel means (MEANS)
TakeShot()
{
    SHOTS=$((SHOTS + 1))
    SHOT="$CASE_WORK/shot_$SHOTS.png"
    Shot "$WINDOW" "$SHOT" || return 1
    Lit "$SHOT"
    MEANS="$(convert "$SHOT" -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info: 2> /dev/null)"
}

ShowsWhitePointsOnly()
{
    TakeShot && [ "$COLOURS" = 2 ] && Above "$LIT_SHARE" 0.01 && echo "$MEANS" | awk '{ exit !($1 == $2 && $2 == $3) }'
}

ShowsColouredPoints()
{
    TakeShot && [ "$COLOURS" -gt 50 ] && Above "$LIT_SHARE" 0.01
}

# CountPictures MAX ENOUGH: shots a presented frame apart, up to MAX of them, until
# ENOUGH different pictures have shown; sets PICTURES and TAKEN
CountPictures()
{
    SHOTS=$((SHOTS + 1))
    local list="$CASE_WORK/shot_$SHOTS.signatures"
    : > "$list"
    PICTURES=0
    for ((TAKEN = 1; TAKEN <= $1; TAKEN++)); do
        Shot "$WINDOW" "$CASE_WORK/shot_$SHOTS.$TAKEN.png"
        ShotSignature "$CASE_WORK/shot_$SHOTS.$TAKEN.png" >> "$list"
        echo >> "$list"
        PICTURES="$(sort -u "$list" | wc -l)"
        [ "$PICTURES" -ge "$2" ] && return
        FramesPresented 1
    done
    TAKEN=$1
}

# Screen WORD...: what the window shows, word by word. white (white points only,
# as fixed-function drawing gives) and colour (points of many colours) wait for
# the first such picture; black (no lit pixel) and sparse (under 35 % of the area
# lit, as one-pixel points give) judge one shot, so a case checks black only
# after a Rebuild, which comes once a frame has been drawn; moving waits for three
# different pictures; frozen takes ten shots and finds at most two pictures (the
# two buffer sets, drawn in turn).
Screen()
{
    local word
    for word in "$@"; do
        case "$word" in
        white) Check "$CASE: the screen shows white points only" WaitFor 120 ShowsWhitePointsOnly ;;
        colour) Check "$CASE: the screen shows coloured points" WaitFor 120 ShowsColouredPoints ;;
        black)
            TakeShot
            Check "$CASE: the screen is black" [ "$COLOURS" = 1 ]
            ;;
        sparse)
            TakeShot
            Check "$CASE: under 35 % of the screen is lit (lit share $LIT_SHARE)" Above 0.35 "$LIT_SHARE"
            ;;
        moving)
            CountPictures 300 3
            Check "$CASE: the picture moves ($PICTURES pictures in $TAKEN shots)" [ "$PICTURES" -ge 3 ]
            ;;
        frozen)
            CountPictures 10 3
            Check "$CASE: the picture is frozen ($PICTURES pictures in $TAKEN shots)" [ "$PICTURES" -le 2 ]
            ;;
        *) Check "$CASE: $word is a screen word" false ;;
        esac
    done
}

# --- One case ---

# Changed: whether the scratch directory's four files differ from data/ in any way
Changed()
{
    local name
    for name in "${SHADER_FILES[@]}"; do
        if [ ! -f "$RUN_DIR/$name" ] || ! cmp -s "$DATA_DIR/$name" "$RUN_DIR/$name"; then
            return 0
        fi
    done
    return 1
}

# An X server of the case's own without the GLX extension; sets NO_GLX_PID
StartXvfbWithoutGlx()
{
    LaunchXvfb 1920x1080x24 -extension GLX || { Check "$CASE: an X server without GLX starts" false; return 1; }
    NO_GLX_PID="$LAUNCHED_PID"
    NO_GLX_DISPLAY="$LAUNCHED_DISPLAY"
}

RunCase()
{
    CASE="$1"
    CASE_WORK="$WORK/$CASE"
    RUN_DIR="$CASE_WORK/run"
    SHOTS=0
    unset -f Prepare Run
    STARTUP_FAILS=0
    DISPLAY_KIND=""
    PROGRAM_ENV=""
    if [ ! -f "$CASES_DIR/$CASE.sh" ]; then
        Check "$CASE: the case exists in tests/guide/cases" false
        return
    fi
    source "$CASES_DIR/$CASE.sh"
    echo "--- case $CASE"

    mkdir -p "$RUN_DIR"
    cp "$DATA_DIR"/*.fx "$RUN_DIR/"
    cd "$RUN_DIR"
    if declare -F Prepare > /dev/null; then
        Prepare
        Check "$CASE: the change applies to data/" Changed
    fi

    # Each run starts with an empty shader cache of its own, as a first run of a set does
    export MESA_SHADER_CACHE_DIR="$CASE_WORK/mesa_cache"
    local display="$DISPLAY"
    if [ "$DISPLAY_KIND" = none ]; then
        unset DISPLAY
    elif [ "$DISPLAY_KIND" = no-glx ]; then
        StartXvfbWithoutGlx
        export DISPLAY="$NO_GLX_DISPLAY"
    fi
    local pair
    for pair in $PROGRAM_ENV; do export "$pair"; done
    StartProgram "$RUN_DIR"
    for pair in $PROGRAM_ENV; do unset "${pair%%=*}"; done
    export DISPLAY="$display"

    if [ "$STARTUP_FAILS" = 1 ]; then
        Check "$CASE: the program ends by itself" WaitFor 120 Exited
        Exited || kill "$PID"
        Check "$CASE: exit status 1" [ "$(ExitStatus)" = 1 ]
        Check "$CASE: no build" [ "$(Builds)" = 0 ]
    else
        Check "$CASE: the first build prints its lines" WaitFor 300 BuildsAtLeast 1
        WINDOW="$(FindWindow)"
        SETTLED_BUILDS="$(Builds)"
        if declare -F Run > /dev/null; then
            Run
        fi
        # Nothing builds again by itself, a failed build no more than a good one:
        # frames go on, and the count stays where the last F5 left it
        Check "$CASE: frames go on without F5" FramesPresented 10
        Check "$CASE: no build without F5" [ "$(Builds)" = "$SETTLED_BUILDS" ]
        SendKey "$WINDOW" Escape 2> /dev/null
        Check "$CASE: Esc ends the run" WaitFor 120 Exited
        Exited || kill "$PID"
        Check "$CASE: exit status 0" [ "$(ExitStatus)" = 0 ]
    fi
    if [ -n "${NO_GLX_PID:-}" ]; then
        kill "$NO_GLX_PID" 2> /dev/null
        wait "$NO_GLX_PID" 2> /dev/null
        NO_GLX_PID=""
    fi
    cd "$WORK"

    local block base message found
    for block in "$WORK"/blocks/*.case; do
        [ "$(cat "$block")" = "$CASE" ] || continue
        base="${block%.case}"
        message="$(BlockFound "$base.txt" "$RUN_DIR/out.txt")"
        found=$?
        Check "$CASE: the output block on line $(cat "$base.line") of $(basename "$GUIDE") is printed${message:+ ($message)}" \
            [ "$found" = 0 ]
    done
}

# --- The guide's blocks and cases agree ---
problems="$(ExtractBlocks)"
QUOTED=($(cat "$WORK"/blocks/*.case 2> /dev/null | sort -u))
if [ $# -eq 0 ] || [ "$1" = --blocks ]; then
    [ -n "$problems" ] && echo "$problems"
    Check "every output block of the guide names a case and every case comment has a block" [ -z "$problems" ]
    Check "the guide quotes output" [ "${#QUOTED[@]}" -gt 0 ]
    for file in "$CASES_DIR"/*.sh; do
        name="$(basename "$file" .sh)"
        Check "case $name is quoted in the guide" grep -qx "$name" <(printf "%s\n" "${QUOTED[@]}")
    done
    for name in "${QUOTED[@]}"; do
        Check "$name: the case exists in tests/guide/cases" [ -f "$CASES_DIR/$name.sh" ]
    done
fi

if [ $# -gt 0 ]; then
    CASES=("$@")
else
    CASES=("${QUOTED[@]}")
fi
if [ "${CASES[0]:-}" = --blocks ]; then
    CASES=()
else
    StartTestXvfb
fi
for CASE in "${CASES[@]}"; do
    RunCase "$CASE"
done
Finish
