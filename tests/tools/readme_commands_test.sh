#!/bin/bash
# The README's commands of tools/live, tools/check and tools/snapshot, run as it
# writes them, from the project root where a user types them, to their first real
# output; natively, or with --windows after the tool's name; a set copied with
# cp -r for the commands after it to use:
#   readme_commands_test.sh native|wine
# The README quotes them in sh blocks, each under a comment that names it:
#   <!-- commands: snapshot -->
#   ```sh
#   tools/snapshot data 60 frame60.png    # frame 60 as a PNG
#   ```
# tools/live runs to its first build line and is ended with Esc, and natively once
# more with no display, ended by Ctrl+C, its own X server after it. tools/check and
# tools/snapshot run to their end, or, past 120 frames, to their first frame's
# progress line and are then ended as Ctrl+C ends them. Either way nothing the
# tool started is left. Each runs in a process group of its own on this script's
# X server; under Wine in the tool's own prefix (build/wineprefix-live, -check,
# -snapshot), as a user's run is. A file a command writes in the root is removed
# after it, and one that was there before put back. The options a command passes
# are seen to reach the program: --at K's paused frame, --trace I --csv FILE's rows
# of particle I in FILE, where the command was typed (the root), not in DIR.
# Needs ROOT_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

KIND="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"
source "$HERE/../live/e2e/live_lib.sh"
GUIDE="$ROOT_DIR/README.md"
BASE="$WORK_DIR/readme-$KIND"
WORK="$BASE"
source "$HERE/../guide/command_blocks.sh"
# Past this many frames a run is ended at its first
FULL_RUN_FRAMES=120

rm -rf "$BASE"
mkdir -p "$BASE"

# On any way out, whatever still runs of the tool's group: TERM ends the program, and
# the tool's own trap what it started
EndTool()
{
    [ -n "$PID" ] && kill -0 "$PID" 2> /dev/null || return 0
    kill -TERM -- "-$PID" 2> /dev/null
    wait "$PID" 2> /dev/null
    PID=""
}
AtExit EndTool

# Files of the root that a command writes, and the files that stood there before
PutBack()
{
    local name
    for name in "${MOVED_ASIDE[@]}"; do
        mv -f "$BASE/aside/$name" "$ROOT_DIR/$name"
    done
}
MOVED_ASIDE=()
AtExit PutBack

KeepAside()
{
    if [ -e "$ROOT_DIR/$1" ] && [ ! -e "$BASE/aside/$1" ]; then
        mkdir -p "$BASE/aside"
        mv "$ROOT_DIR/$1" "$BASE/aside/$1"
        MOVED_ASIDE+=("$1")
    fi
    StartedPath "$ROOT_DIR/$1"
}

# StartTool COMMAND: in the root, in a process group of its own; its output in WORK
StartTool()
{
    RUN_DIR="$WORK"
    EXIT_STATUS=""
    set -m
    (cd "$ROOT_DIR" && exec bash -c "$1") > "$WORK/out.txt" 2> "$WORK/err.txt" &
    PID=$!
    set +m
}

# The tool's standard error without Windows' CR
Err()
{
    tr -d '\r' < "$WORK/err.txt"
}

HasErrLine()
{
    Err | grep -aqE "$1"
}

# WaitErrLine SECONDS REGEX: as soon as standard error has such a line
WaitErrLine()
{
    local limit=$(($(date +%s) + $1))
    while ! HasErrLine "$2"; do
        [ "$(date +%s)" -ge "$limit" ] && return 1
        Exited && ! HasErrLine "$2" && return 1
        sleep 0.1
    done
}

# Record: the processes of the tool's group as they are now, with when each began;
# under Wine also those of its prefix (the wineserver and Wine's own programs), which
# leave the group but carry the prefix in their environment
Record()
{
    local pid environ
    {
        # The group's, and their children in sessions of their own (the X server)
        ps -e -o pid=,pgid=,ppid= | awk -v group="$PID" '
            { pgid[$1] = $2; parent[$1] = $3 }
            END { for (p in pgid) if (pgid[p] == group || pgid[parent[p]] == group) print p }'
        if [ "$KIND" = wine ]; then
            for environ in /proc/[0-9]*/environ; do
                grep -qzxF "WINEPREFIX=$PREFIX" "$environ" 2> /dev/null && basename "$(dirname "$environ")"
            done
        fi
    } | sort -un | while read -r pid; do
        StatOf "$pid" && echo "$pid $STAT_START $STAT_NAME"
    done > "$WORK/processes.txt"
    echo "the tool's processes:" $(awk '{ print $3 }' "$WORK/processes.txt")
}

# NoneLeft: none of the recorded processes runs any more
NoneLeft()
{
    local pid start name
    while read -r pid start name; do
        if Running "$pid" "$start"; then
            echo "still running: $(ps -o pid=,args= -p "$pid")"
            return 1
        fi
    done < "$WORK/processes.txt"
}

# WaitEnded: until the tool has ended, as long as its standard error keeps saying
# something new: a loaded machine slows the frames, and the progress lines with them
WaitEnded()
{
    local size=-1 now_size changed_at
    changed_at="$(date +%s)"
    while ! Exited; do
        now_size="$(stat -c %s "$WORK/err.txt" 2> /dev/null || echo 0)"
        if [ "$now_size" != "$size" ]; then
            size="$now_size"
            changed_at="$(date +%s)"
        fi
        if [ $(($(date +%s) - changed_at)) -ge 300 ]; then
            return 1
        fi
        sleep 0.5
    done
}

# Ended: the tool has ended, its status in STATUS, and nothing it started is left
Ended()
{
    local what="$1"
    Check "[$what] it ends" WaitEnded
    if Exited; then
        STATUS="$(ExitStatus)"
    else
        STATUS="none: still running"
        EndTool
    fi
    PID=""
    Check "[$what] nothing it started is left" WaitFor 60 NoneLeft
}

RunLive()
{
    local what="$1"
    StartTool "$2"
    WaitLine 600 '^build 1: '
    local seen=$?
    Check "[$what] its first build" [ "$seen" = 0 ]
    if [ "$seen" != 0 ]; then
        Err | tail -n 20
        EndTool
        return
    fi
    Record
    Out | grep -aE '^build 1: '
    local at
    at="$(sed -nE 's/.* --at ([0-9]+)( .*|$)/\1/p' <<< "$what")"
    if [ -n "$at" ]; then
        Check "[$what] paused at frame $at, made by build 1" WaitLine 300 "^--at $at: frame $at made by build 1, paused"
        Out | grep -aE '^--at '
    fi
    Check "[$what] its window" WaitFor 120 HasLiveWindow
    WINDOW="$(LiveWindow)"
    EndWithEsc
    Ended "$what"
    [ "$KIND" = native ] && CtrlCWithoutDisplay "$what" "$2"
}

OutOfGroup()
{
    [ -n "$1" ] && [ "$(ps -o pgid= -p "$1" | tr -d ' ')" != "$PID" ]
}

# With no display the tool starts an X server of its own: Ctrl+C ends the program on
# it, which must not lose its display first, then the tool ends the server
CtrlCWithoutDisplay()
{
    local what="$1 with no display, then Ctrl+C"
    local display="$DISPLAY"
    unset DISPLAY
    StartTool "$2"
    export DISPLAY="$display"
    Check "[$what] its first build" WaitLine 600 '^build 1: '
    Record
    # Which of the two a terminal's SIGINT reaches first is a race: the server must
    # be out of its reach, in a process group other than the tool's
    local server
    server="$(awk '$3 == "Xvfb" { print $1 }' "$WORK/processes.txt")"
    Check "[$what] its X server, ${server:-none}, out of Ctrl+C's reach" OutOfGroup "$server"
    kill -INT -- "-$PID" 2> /dev/null
    Ended "$what"
    Check "[$what] status 130 ($STATUS)" [ "$STATUS" = 130 ]
    Check "[$what] the program never lost its display" [ "$(grep -ac 'X connection' "$WORK/err.txt")" = 0 ]
}

# RunCompanion WHAT COMMAND: to its end, or past FULL_RUN_FRAMES to its first frame
RunCompanion()
{
    local what="$1" tool="${2%% *}"
    StartTool "$2"
    WaitErrLine 900 "^$tool: [0-9]+ of [0-9]+ frames"
    local seen=$?
    Check "[$what] its first frame" [ "$seen" = 0 ]
    if [ "$seen" != 0 ]; then
        Err | tail -n 20
        EndTool
        return
    fi
    Record
    local first frames
    first="$(Err | grep -aE "^$tool: [0-9]+ of [0-9]+ frames" | head -n 1)"
    echo "$first"
    frames="$(sed -E 's/^[^:]*: [0-9]+ of ([0-9]+) frames.*/\1/' <<< "$first")"
    if [ "${frames:-0}" -gt "$FULL_RUN_FRAMES" ]; then
        kill -INT -- "-$PID" 2> /dev/null
        Ended "$what"
        Check "[$what] Ctrl+C ends it with status 130 ($STATUS)" [ "$STATUS" = 130 ]
        if [ "$tool" = tools/check ]; then
            # Its progress is said as the frames run, so Ctrl+C came early in them
            local ran
            ran="$(tr -d '\r' < "$WORK/out.txt" | sed -nE 's/^  frames: ended after ([0-9]+) of .*/\1/p')"
            Check "[$what] Ctrl+C came after ${ran:-no} frames, within the first $FULL_RUN_FRAMES" \
                [ "${ran:-$frames}" -le "$FULL_RUN_FRAMES" ]
        fi
        [ -z "$CSV_NAME" ] || TracedRows "$what"
        return
    fi
    Ended "$what"
    Err | tail -n 3
    if [ "$tool" = tools/check ]; then
        local summary
        summary="$(tr -d '\r' < "$WORK/out.txt" | head -n 1)"
        echo "$summary"
        Check "[$what] its summary first, all $frames frames run" \
            grep -qE "^zuna-check: .+: [0-9]+ errors?, [0-9]+ warnings?, $frames of $frames frames run$" <<< "$summary"
        local expected=1
        grep -q ': 0 errors,' <<< "$summary" && expected=0
        Check "[$what] exit status $expected, as its summary counts errors ($STATUS)" [ "$STATUS" = "$expected" ]
        [ -z "$CSV_NAME" ] || TracedRows "$what"
        [ -z "$REPORT_NAME" ] ||
            Check "[$what] the page, $REPORT_NAME, where the command was typed" grep -qi '^<!doctype html' "$ROOT_DIR/$REPORT_NAME"
    else
        Check "[$what] exit status 0 ($STATUS)" [ "$STATUS" = 0 ]
        local written
        written="$(Err | sed -n 's/^tools\/snapshot: wrote //p')"
        Check "[$what] it says it wrote ${written:-nothing}, in the root" [ "$written" = "$ROOT_DIR/$OUT_NAME" ]
        Check "[$what] a picture of the kind its name says" \
            [ "$(identify -format '%m\n' "$ROOT_DIR/$OUT_NAME" 2> /dev/null | head -n 1)" = "$(tr a-z A-Z <<< "${OUT_NAME##*.}")" ]
    fi
}

# TracedRows WHAT: CSV_NAME stands in the root with the rows of frame 0 (written
# before the first frame), and of the particles TRACED only, and none in DIR
TracedRows()
{
    local csv="$ROOT_DIR/$CSV_NAME"
    Check "[$1] $CSV_NAME is where the command was typed" [ -f "$csv" ]
    Check "[$1] and not in $DIR_NAME" [ ! -e "$ROOT_DIR/$DIR_NAME/$CSV_NAME" ]
    [ -f "$csv" ] || return
    head -n 4 "$csv"
    # The Windows build writes its lines with CR LF, as CSV's own form has them
    Check "[$1] its header" [ "$(head -n 1 "$csv" | tr -d '\r')" = "frame,particle,stream,x,y,z,w,x_bits,y_bits,z_bits,w_bits" ]
    Check "[$1] frame 0's three streams of particle $TRACED" \
        [ "$(awk -F, -v p="$TRACED" '$1 == 0 && $2 == p' "$csv" | wc -l)" = 3 ]
    Check "[$1] no other particle's rows" \
        [ -z "$(awk -F, -v p="$TRACED" 'NR > 1 && $2 != p' "$csv")" ]
}

AtExit Finish
problems="$(QuotedBlocks commands sh "$BASE/blocks")"
[ -n "$problems" ] && echo "$problems"
Check "every sh block of the README names its commands, and every commands comment has a block" [ -z "$problems" ]
COMMANDS=()
for block in "$BASE"/blocks/*.txt; do
    [ -f "$block" ] || continue
    while IFS= read -r line; do
        [ -n "$line" ] && COMMANDS+=("$line")
    done < "$block"
done
for tool in tools/live tools/check tools/snapshot; do
    Check "the README writes a command of $tool" grep -qE "^$tool( |$)" <(printf '%s\n' "${COMMANDS[@]}")
done

StartTestXvfb
NUMBER=0
for line in "${COMMANDS[@]}"; do
    NUMBER=$((NUMBER + 1))
    read -ra WORDS <<< "${line%%#*}"
    TOOL="${WORDS[0]}"
    COMMAND_LINE="$line"
    if [ "$KIND" = wine ] && [ "$TOOL" != cp ]; then
        COMMAND_LINE="$TOOL --windows ${line#"$TOOL" }"
        WORDS=("$TOOL" --windows "${WORDS[@]:1}")
        # The tool ends its prefix's wineserver; this script does too, whatever happens to the tool
        PREFIX="$ROOT_DIR/build/wineprefix-${TOOL#tools/}"
        StartedPrefix "$PREFIX"
    fi
    WORK="$BASE/$NUMBER"
    mkdir -p "$WORK"
    echo "--- $COMMAND_LINE"
    case "$TOOL" in
    cp)
        # A copy of a set in the root, gone after the test (one that stood there put back)
        KeepAside "${WORDS[-1]}"
        (cd "$ROOT_DIR" && bash -c "$COMMAND_LINE")
        Check "[$line] makes the set ${WORDS[-1]}/" [ -f "$ROOT_DIR/${WORDS[-1]}/tfvs.fx" ]
        ;;
    tools/live) RunLive "${WORDS[*]}" "$COMMAND_LINE" ;;
    tools/check)
        # DIR is the first word that is no option nor an option's value
        CSV_NAME="" TRACED="" DIR_NAME="" REPORT_NAME=""
        for ((i = 1; i < ${#WORDS[@]}; i++)); do
            case "${WORDS[$i]}" in
            --csv) CSV_NAME="${WORDS[$((i += 1))]}" ;;
            --trace) TRACED="${WORDS[$((i += 1))]}" ;;
            --report) REPORT_NAME="${WORDS[$((i += 1))]}" ;;
            --frames) i=$((i + 1)) ;;
            -*) ;;
            *) DIR_NAME="${DIR_NAME:-${WORDS[$i]}}" ;;
            esac
        done
        if [ -n "$CSV_NAME" ]; then
            KeepAside "$CSV_NAME"
            # Where a wrong turn would put it, removed if it was not there before
            [ -e "$ROOT_DIR/$DIR_NAME/$CSV_NAME" ] || StartedPath "$ROOT_DIR/$DIR_NAME/$CSV_NAME"
        fi
        [ -z "$REPORT_NAME" ] || KeepAside "$REPORT_NAME"
        RunCompanion "${WORDS[*]}" "$COMMAND_LINE"
        ;;
    tools/snapshot)
        if [[ " ${WORDS[*]} " == *" --mp4 "* ]] && ! command -v ffmpeg > /dev/null; then
            echo "SKIP: [${WORDS[*]}] ffmpeg is not installed, and the tool would install it"
            continue
        fi
        # OUT comes last in every form
        OUT_NAME="${WORDS[-1]}"
        KeepAside "$OUT_NAME"
        RunCompanion "${WORDS[*]}" "$COMMAND_LINE"
        ;;
    *) Check "[$line] is cp -r or a command of tools/live, tools/check or tools/snapshot" false ;;
    esac
done
