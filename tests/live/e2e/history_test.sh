#!/bin/bash
# zuna-live going back in time, end to end on an X server of its own, one
# behaviour a row, each frame reached compared with zuna-snapshot's picture of it:
#   history_test.sh native PATH_TO_zuna-live ROW...
#   history_test.sh wine PATH_TO_zuna-live.exe ROW...
#   history_test.sh --rows                      the rows' names
# Needs HOLD_FOCUS, SEND_CLOSE, COUNT_FRAMES, COUNT_PRESENTS, DATA_DIR and WORK_DIR.
set -uo pipefail

ROWS=(back-step walk-back home at-start at-seed pages rebuild-back budget-off budget-one trace-back trace-rebuild-back
    pick slow-again inspect-at inspect-finding long-run-esc long-run-close long-run-keys)
if [ "${1:-}" = --rows ]; then
    echo "${ROWS[@]}"
    exit 0
fi
KIND="$1"
PROGRAM="$2"
shift 2
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"
EXE=""
[ "$KIND" = wine ] && EXE=.exe
SNAPSHOT="$(dirname "$PROGRAM")/zuna-snapshot$EXE"
export MESA_SHADER_CACHE_DISABLE=true

source "$HERE/live_lib.sh"
source "$HERE/../../support/set_faults.sh"

# Snapshot DIR N OUT: zuna-snapshot's picture of frame N of the set in DIR
Snapshot()
{
    local set_arg="$1" out="$3"
    if [ "$KIND" = wine ]; then
        (cd "$WORK" && wine "$SNAPSHOT" "$(winepath -w "$set_arg")" "$2" "$(winepath -w "$out")" > snapshot.out 2>&1)
    else
        (cd "$WORK" && "$SNAPSHOT" "$set_arg" "$2" "$out" > snapshot.out 2>&1)
    fi
    [ -f "$out" ]
}

# A copy of data/ that zuna-snapshot reads while the session's set may change
KeepOriginal()
{
    mkdir -p "$WORK/original"
    cp "$DATA_DIR"/*.fx "$WORK/original/"
}

# PictureIsFrame N: S pressed and the picture is of frame N; once the session has
# ended it is held against zuna-snapshot's frame N of the original set, pixel for
# pixel (NOTE: under Wine the snapshot's window, coming and going, would leave the
# first key after it unseen)
PictureIsFrame()
{
    Check "a picture" SavePicture
    cp "$PICTURE" "$WORK/live-$1-$PICTURES.png"
    PENDING+=("$1")
    PICTURES=$((PICTURES + 1))
    Check "of frame $1 ($PICTURE_FRAME)" [ "$PICTURE_FRAME" = "$1" ]
}

ComparePictures()
{
    local i
    for ((i = 0; i < ${#PENDING[@]}; i++)); do
        local frame="${PENDING[$i]}"
        [ -f "$WORK/snapshot-$frame.png" ] ||
            Check "zuna-snapshot DIR $frame wrote its frame" Snapshot "$WORK/original" "$frame" "$WORK/snapshot-$frame.png"
        Check "frame $frame is zuna-snapshot's frame $frame, pixel for pixel" \
            Same "$WORK/snapshot-$frame.png" "$WORK/live-$frame-$i.png"
    done
}

# CompareReadBack FRAME PARTICLE TRACED: zuna-check's read-back of the particle at
# that frame holds the bits of the trace line TRACED (NOTE: after the session, as
# the pictures are: under Wine the checker's window would take the next key)
CompareReadBack()
{
    local checker
    checker="$(dirname "$PROGRAM")/zuna-check$EXE"
    if [ "$KIND" = wine ]; then
        (cd "$WORK" && wine "$checker" "$(winepath -w "$WORK/original")" --frames "$1" --trace "$2" --csv trace.csv \
            > check.out 2>&1)
    else
        (cd "$WORK" && "$checker" "$WORK/original" --frames "$1" --trace "$2" --csv trace.csv > check.out 2>&1)
    fi
    local read_back traced
    read_back="$(awk -F, -v frame="$1" -v particle="$2" \
        '$1 == frame && $2 == particle { printf "%s %s %s %s ", $8, $9, $10, $11 }' "$WORK/trace.csv" | tr -d '\r')"
    traced="$(echo "$3" | grep -oE '\[[0-9a-f ]+\]' | tr -d '[]' | tr '\n' ' ')"
    Check "zuna-check's read-back of frame $1 is the trace's bits: $read_back" [ "$traced" = "$read_back" ]
}

PausedFrame()
{
    Out | grep -aE '^Space: paused at frame' | tail -n 1 | sed -E 's/^Space: paused at frame ([0-9]+).*/\1/'
}

# The three vec4s of a trace line of frame N, as printed
TraceOf()
{
    Out | grep -aE "^trace: frame $1, particle " | tail -n 1 | sed -E 's/^trace: frame [0-9]+, particle [0-9]+: //'
}

# InspectBlock KEY FRAME: the lines of the last inspect KEY printed of particle
# INSPECTED's update of FRAME, its head and its last line left out
InspectBlock()
{
    Out | awk -v head="$1: particle $INSPECTED in the update that makes frame $2, " -v tail="$1: its outputs " '
        index($0, head) == 1 { block = ""; inside = 1; next }
        inside && index($0, tail) == 1 { inside = 0; last = block; next }
        inside { block = block $0 "\n" }
        END { printf "%s", last }'
}

# DrawBlock KEY FRAME: the lines of the last draw's stages KEY printed for particle
# INSPECTED in the draw of FRAME, the headings left out, from the file's own name on
DrawBlock()
{
    Out | awk -v head="$1: particle $INSPECTED in the draw of frame $2: " -v point="$1: particle $INSPECTED's point in the draw of frame $2: " '
        index($0, head) == 1 { block = ""; inside = 1; next }
        inside && index($0, point) == 1 { next }
        inside && $0 ~ /render[vg]s\.fx:[0-9]+:[0-9]+: / { block = block $0 "\n"; next }
        inside { inside = 0; last = block }
        END { if (inside) last = block; printf "%s", last }' | sed -E 's/^.*(render[vg]s\.fx:)/\1/'
}

# The bits of an inspect's three outputs, in order, as a trace line shows them
OutputBits()
{
    grep -aE 'tfvs\.fx:[0-9]+:[0-9]+: next(pos|acc|state) -> ' | sed -E 's/.*\(bits ([0-9a-f ]+)\).*/\1/' | tr '\n' ' '
}

# The bits of particle INSPECTED's trace line of FRAME
TraceBits()
{
    Out | grep -aE "^trace: frame $1, particle $INSPECTED: " | tail -n 1 | grep -oE '\[[0-9a-f ]+\]' | tr -d '[]' |
        tr '\n' ' '
}

# Statement lines as they read from any folder: from the file's own name on
FromFileName()
{
    sed -E 's/^.*(tfvs\.fx:)/\1/'
}

# CompareInspect FRAME FILE: zuna-check's inspect of particle INSPECTED's update of
# FRAME has the statement lines in FILE (after the session, as the pictures are)
CompareInspect()
{
    local checker
    checker="$(dirname "$PROGRAM")/zuna-check$EXE"
    if [ "$KIND" = wine ]; then
        (cd "$WORK" && wine "$checker" "$(winepath -w "$WORK/original")" --inspect "$INSPECTED" --frame "$1" \
            > check-inspect.out 2>&1)
    else
        (cd "$WORK" && "$checker" "$WORK/original" --inspect "$INSPECTED" --frame "$1" > check-inspect.out 2>&1)
    fi
    tr -d '\r' < "$WORK/check-inspect.out" | grep -aE 'tfvs\.fx:[0-9]+:[0-9]+: ' | FromFileName > "$WORK/check-inspect.txt"
    FromFileName < "$2" > "$WORK/live-inspect.txt"
    Check "zuna-check --inspect $INSPECTED --frame $1 prints the same statements, values and outputs" \
        cmp -s "$WORK/check-inspect.txt" "$WORK/live-inspect.txt"
    [ -n "${3:-}" ] || return 0
    tr -d '\r' < "$WORK/check-inspect.out" | grep -aE 'render[vg]s\.fx:[0-9]+:[0-9]+: ' |
        sed -E 's/^.*(render[vg]s\.fx:)/\1/' > "$WORK/check-draw.txt"
    Check "and the same draw's stages ($(grep -c '' "$3") lines)" cmp -s "$WORK/check-draw.txt" "$3"
}

Row()
{
    case "$1" in
    back-step)
        KeepOriginal
        StartOnSet
        Check "the window has the focus" Focus
        # Far enough that the states kept are some frames apart
        FramesPresented 30
        Key space
        Check "paused" WaitLine 60 '^Space: paused at frame [0-9]+'
        local frame
        frame="$(PausedFrame)"
        Key Left
        Check "Left goes one frame back, made by build 1" \
            WaitLine 120 "^Left: frame $((frame - 1)) made by build 1, paused; [0-9]+ updates? from the state kept at frame [0-9]+$"
        PictureIsFrame $((frame - 1))
        Key comma
        Check ", goes one more back" WaitLine 120 "^,: frame $((frame - 2)) made by build 1, paused; "
        PictureIsFrame $((frame - 2))
        Key period
        Check "a step from there runs on" WaitLine 60 "^step: frame $((frame - 1))$"
        PictureIsFrame $((frame - 1))
        ;;
    walk-back)
        # Step by step back through the frames the first step made again, and past them
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 45
        Check "--at 45" WaitLine 300 '^--at 45: frame 45 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        local frame
        for frame in 44 43 42 41 40 39 38; do
            Key Left
            Check "Left to frame $frame" WaitLine 120 "^Left: frame $frame made by build 1, paused; "
        done
        Check "frame 42 was made on the way to 44: a copy" \
            HasLine '^Left: frame 42 made by build 1, paused; 0 updates from the state kept at frame 42$'
        Check "frame 39 is made again from further back" \
            HasLine '^Left: frame 39 made by build 1, paused; [1-9][0-9]* updates? from the state kept at frame 3[0-8]$'
        PictureIsFrame 38
        ;;
    home)
        KeepOriginal
        StartOnSet
        Check "the window has the focus" Focus
        FramesPresented 5
        Key Home
        Check "Home goes to the seed, paused" WaitLine 120 '^Home: frame 0, the seed, paused$'
        Check "the title says frame 0, paused" WaitFor 60 eval '[[ "$(Title)" == *"- frame 0 -"*paused* ]]'
        Key period
        Check "a step from the seed makes frame 1" WaitLine 60 '^step: frame 1$'
        PictureIsFrame 1
        ;;
    at-start)
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 25
        Check "--at 25 starts paused at frame 25, with no frame drawn before it" \
            WaitLine 300 '^--at 25: frame 25 made by build 1, paused; reached in 25 updates without drawing$'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        PictureIsFrame 25
        Check "it stays there: no step ran" [ "$(LineCount '^step: ')" = 0 ]
        ;;
    at-seed)
        # What the go-there command of a NaN made at frame 1 prints
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 0
        Check "--at 0 starts paused at the seed" WaitLine 300 '^--at 0: frame 0, the seed, paused$'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the title says frame 0, paused" WaitFor 60 eval '[[ "$(Title)" == *"- frame 0 -"*paused* ]]'
        Check "the window has the focus" Focus
        FramesPresented 3
        Check "it stays there: no step ran" [ "$(LineCount '^step: ')" = 0 ]
        Key period
        Check "a step from the seed makes frame 1" WaitLine 60 '^step: frame 1$'
        PictureIsFrame 1
        ;;
    long-run-esc)
        # Two years of updates here: the run says how far it is, and Esc, sent while it
        # runs, ends it after the update it came in, counted by the trace's lines
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 1000000000 --trace 0
        Check "the run says how far it is on a line after a second" \
            WaitLine 300 '^--at 1000000000: [0-9,]+ of 1,000,000,000 updates, at frame [0-9,]+; Esc quits$'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "and in the title" WaitFor 60 eval '[[ "$(Title)" == *"- --at 1000000000: "*" of 1,000,000,000 updates, at frame "*" - Esc quits" ]]'
        Check "the window has the focus" Focus
        local before after
        before="$(LineCount '^trace: frame ')"
        Key Escape
        after="$(LineCount '^trace: frame ')"
        Check "Esc ends zuna-live" WaitFor 120 Exited
        Check "with status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
        local ended updates
        ended="$(Out | grep -aE '^--at 1000000000: ended by Esc after [0-9,]+ of 1,000,000,000 updates, at frame [0-9,]+$')"
        Check "saying where the run was ended: $ended" [ -n "$ended" ]
        Check "and that Esc quit" HasLine '^Esc: quit$'
        updates="$(LineCount '^trace: frame ')"
        Check "within an update of the key: $before updates before it was sent, $after as it was, $updates in all" \
            [ "$updates" -le $((after + 1)) ]
        Check "the frame it names is the last traced" \
            [ "$(echo "$ended" | sed -E 's/.* at frame ([0-9,]+)$/\1/' | tr -d ,)" = $((updates - 1)) ]
        Check "no frame came after the run" [ "$(LineCount '^(build 1|--at 1000000000: frame)')" = 0 ]
        return
        ;;
    long-run-close)
        # The window closed while a long run runs: the run ends after the update it came in
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 1000000000 --trace 0
        Check "the run says how far it is" \
            WaitLine 300 '^--at 1000000000: [0-9,]+ of 1,000,000,000 updates, at frame [0-9,]+; Esc quits$'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        local after updates
        # As a window manager's close button does (under Wine by Alt+F4)
        if [ "$KIND" = native ]; then
            "$SEND_CLOSE" "$WINDOW"
        else
            SendAltF4 "$WINDOW"
        fi
        after="$(LineCount '^trace: frame ')"
        Check "closing the window ends zuna-live" WaitFor 120 Exited
        Check "with status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
        Check "saying where the run was ended" \
            HasLine '^--at 1000000000: ended by the window.s close after [0-9,]+ of 1,000,000,000 updates, at frame [0-9,]+$'
        Check "and that the window was closed" HasLine '^the window was closed: quit$'
        updates="$(LineCount '^trace: frame ')"
        Check "within an update of the close: $after traced as it was sent, $updates in all" \
            [ "$updates" -le $((after + 1)) ]
        return
        ;;
    long-run-keys)
        # Page Down five times, then keys while the runs go on: none is lost, each acted
        # on after them in the order it came
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 0
        Check "--at 0" WaitLine 300 '^--at 0: frame 0, the seed, paused$'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        xdotool key --delay 20 Next Next Next Next Next
        Check "a run says how far it is" WaitLine 300 '^Page Down: [0-9,]+ of [0-9,]+ updates, at frame [0-9,]+; Esc quits$'
        xdotool key --delay 20 s Left s period
        Check "the runs reach frame 300" WaitLine 600 '^Page Down: frame 300 made by build 1, paused; '
        Check "then the keys, each once" WaitLine 300 '^step: frame 300$'
        local order
        order="$(Out | grep -aE '^(Page Down: frame|S: frame|Left: |step: )' | sed -E 's/^(Page Down|S|Left|step): frame ([0-9]+).*/\1 \2/' | tr '\n' ',')"
        Check "in the order they came: $order" [ "${order#*Page Down 300,}" = "S 300,Left 299,S 299,step 300," ]
        Check "and Page Down's 300 updates in all" \
            [ "$(Out | sed -nE 's/^Page Down: frame [0-9]+ made by build 1, paused; ([0-9]+) updates? on from frame [0-9]+$/\1/p' | awk '{ sum += $1 } END { print sum }')" = 300 ]
        # The two pictures held against zuna-snapshot's once the session has ended
        local frame path
        for frame in 300 299; do
            path="$(Out | grep -aE "^S: frame $frame written to " | head -n 1 | LC_ALL=C sed -E 's/^S: frame [0-9]+ written to //')"
            [ "$KIND" = wine ] && path="$(winepath -u "$path" 2> /dev/null)"
            cp "$path" "$WORK/live-$frame-${#PENDING[@]}.png"
            PENDING+=("$frame")
        done
        ;;
    pages)
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 70
        Check "--at 70" WaitLine 300 '^--at 70: frame 70 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key Prior
        Check "Page Up goes 60 frames back" WaitLine 120 '^Page Up: frame 10 made by build 1, paused; '
        PictureIsFrame 10
        Key Next
        Check "Page Down goes 60 on" WaitLine 120 '^Page Down: frame 70 made by build 1, paused; 60 updates on from frame 10$'
        PictureIsFrame 70
        Key Prior
        Key Prior
        Check "Page Up past the seed stops at it" WaitLine 120 '^Page Up: frame 0, the seed, paused$'
        ;;
    rebuild-back)
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 12
        Check "--at 12" WaitLine 300 '^--at 12: frame 12 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        # Another update and another draw
        sed 's/^const float ECC = 0.68;/const float ECC = 0.3;/' "$WORK/original/tfvs.fx" | SaveAs tfvs.fx
        GreenFragment
        Check "the new build" WaitLine 300 '^build [2-9]: ok: '
        local build
        build="$(Out | grep -aE '^build [0-9]+: ok: ' | tail -n 1 | sed -E 's/^build ([0-9]+).*/\1/')"
        Check "the window has the focus" Focus
        Key Next
        Check "Page Down runs on with the new build" \
            WaitLine 120 "^Page Down: frame 72 made by build $build, paused; 60 updates on from frame 12$"
        Key Left
        Check "Left goes back to a frame of the new build" WaitLine 120 "^Left: frame 71 made by build $build, paused; "
        Check "drawn as it was: green" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        Key Prior
        Check "Page Up goes back to a frame of build 1" WaitLine 120 '^Page Up: frame 11 made by build 1, paused; '
        PictureIsFrame 11
        Key Next
        Check "from there Page Down runs on with the build drawn now" \
            WaitLine 120 "^Page Down: frame 71 made by build $build, paused; 60 updates on from frame 11$"
        Check "green again" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green2.png"
        ;;
    budget-off)
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --history 0
        Check "the first build is ok" WaitLine 300 '^build 1: ok: '
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        FramesPresented 3
        Key Left
        Check "Left says going back is off" WaitLine 60 '^Left: going back is off \(--history 0\)$'
        Key Home
        Check "and so does Home" WaitLine 60 '^Home: going back is off \(--history 0\)$'
        Check "it runs on: not paused" [ "$(LineCount 'paused')" = 0 ]
        Check "frames keep coming" FramesKeepComing "$WINDOW"
        ;;
    budget-one)
        # A budget of one state keeps only the seed: every frame is made again from it
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --history 48 --at 20
        Check "--at 20" WaitLine 300 '^--at 20: frame 20 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key Left
        Check "Left makes frame 19 again from the seed" \
            WaitLine 120 '^Left: frame 19 made by build 1, paused; 19 updates from the state kept at frame 0$'
        PictureIsFrame 19
        ;;
    trace-back)
        # The traced particle's bits going forward are its bits when gone back to
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --trace 123457 --at 40
        Check "--at 40" WaitLine 300 '^--at 40: frame 40 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        local forward
        forward="$(TraceOf 33)"
        Check "a trace line of frame 33 on the way: $forward" [ -n "$forward" ]
        Check "one line a frame, the seed's and 40 more" [ "$(LineCount '^trace: frame [0-9]+, particle 123457: ')" = 41 ]
        Check "the window has the focus" Focus
        local press
        for press in 1 2 3 4 5 6 7; do
            Key Left
        done
        Check "seven steps back" WaitLine 120 '^Left: frame 33 made by build 1, paused; '
        Check "frame 33 traced again" WaitLine 60 '^trace: frame 33, particle 123457: .*again'
        local back
        back="$(TraceOf 33 | sed 's/ (again)$//')"
        Check "with the same bits as going forward" [ "$back" = "$forward" ]
        Check "the title names the particle" WaitFor 60 eval '[[ "$(Title)" == *"tracing particle 123457"* ]]'
        PictureIsFrame 33
        # And they are the bits zuna-check reads back of frame 33, once the session has ended
        TRACED_33="$forward"
        ;;
    trace-rebuild-back)
        # The cross of a frame gone back to is where the build that draws it puts the
        # particle, not where a newer build's vertex stage would
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --trace 7 --at 12
        Check "--at 12" WaitLine 300 '^--at 12: frame 12 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        # Two shots alike: the paused frame drawn, its cross on it
        Check "frame 12 of build 1 shown, with its cross" WaitFor 120 eval 'Shot "$WINDOW" "$WORK/first.png" &&
            Shot "$WINDOW" "$WORK/first-again.png" && Lit "$WORK/first.png" && Above "$LIT_SHARE" 0.01 &&
            Same "$WORK/first.png" "$WORK/first-again.png" > /dev/null'
        sed 's|^    gl_Position = .*|    gl_Position = vec4(-0.8, -0.8, 0.0, 1.0);|' "$WORK/$SET_NAME/rendervs.fx" |
            SaveAs rendervs.fx
        Check "every point moved by build 2" WaitLine 300 '^build 2: (ok|drawn with)'
        Check "the window has the focus" Focus
        Key Next
        Check "Page Down runs on with build 2" \
            WaitLine 120 '^Page Down: frame 72 made by build 2, paused; 60 updates on from frame 12$'
        Key Prior
        Check "Page Up goes back to frame 12 of build 1" WaitLine 120 '^Page Up: frame 12 made by build 1, paused; '
        Check "shown as before: build 1's draw, the cross where build 1 draws particle 7" \
            WaitFor 120 eval 'Shot "$WINDOW" "$WORK/back.png" && Same "$WORK/first.png" "$WORK/back.png"'
        ;;
    pick)
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        StartLive "$SET_NAME" --at 30
        Check "--at 30" WaitLine 300 '^--at 30: frame 30 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        xdotool mousemove --window "$WINDOW" 640 360 click 1
        Check "a click picks the particle drawn nearest it" \
            WaitLine 120 '^click at \(640, 360\): particle [0-9]+, drawn at \([0-9.]+, [0-9.]+\), [0-9.]+ px away, traced$'
        local line picked x y
        line="$(Out | grep -aE '^click at \(640, 360\)' | tail -n 1)"
        picked="$(echo "$line" | sed -E 's/.*: particle ([0-9]+), .*/\1/')"
        x="$(echo "$line" | sed -E 's/.*drawn at \(([0-9.]+), ([0-9.]+)\).*/\1/')"
        y="$(echo "$line" | sed -E 's/.*drawn at \(([0-9.]+), ([0-9.]+)\).*/\2/')"
        Check "drawn within 40 pixels of the click ($x, $y)" \
            awk -v x="$x" -v y="$y" 'BEGIN { exit !((x - 640) ^ 2 + (y - 360) ^ 2 <= 1600) }'
        Check "and traced at once" WaitLine 60 "^trace: frame 30, particle $picked: pos "
        Check "the title names it" WaitFor 60 eval '[[ "$(Title)" == *"tracing particle '"$picked"'"* ]]'
        # The mark: white arms either side of where it is drawn, in the window only
        local column row
        column="$(printf '%.0f' "$x")"
        row="$(printf '%.0f' "$y")"
        Check "the window shows a mark there" WaitFor 60 eval 'Shot "$WINDOW" "$WORK/marked.png" &&
            [ "$(convert "$WORK/marked.png" -format "%[fx:p{$((column + 9)),$row}.intensity == 1 && p{$column,$((row - 9))}.intensity == 1]" info:)" = 1 ]'
        PictureIsFrame 30
        # A click on a particle's own place picks it, or one drawn as near
        local at_x=$((column)) at_y=$((row))
        xdotool mousemove --window "$WINDOW" "$at_x" "$at_y" click 1
        Check "a click where it is drawn" WaitLine 120 "^click at \($at_x, $at_y\): particle [0-9]+, "
        line="$(Out | grep -aE "^click at \($at_x, $at_y\)" | tail -n 1)"
        local again nx ny
        again="$(echo "$line" | sed -E 's/.*: particle ([0-9]+), .*/\1/')"
        nx="$(echo "$line" | sed -E 's/.*drawn at \(([0-9.]+), ([0-9.]+)\).*/\1/')"
        ny="$(echo "$line" | sed -E 's/.*drawn at \(([0-9.]+), ([0-9.]+)\).*/\2/')"
        Check "picks particle $picked or one drawn no farther ($again at $nx, $ny)" awk -v a="$at_x" -v b="$at_y" \
            -v x="$x" -v y="$y" -v nx="$nx" -v ny="$ny" -v same=$([ "$again" = "$picked" ] && echo 1 || echo 0) \
            'BEGIN { exit !(same || (nx - a) ^ 2 + (ny - b) ^ 2 <= (x - a) ^ 2 + (y - b) ^ 2 + 0.01) }'
        # A click far from every particle (a corner) picks none, and says how far the nearest is
        xdotool mousemove --window "$WINDOW" 5 5 click 1
        Check "a click in the corner picks none, naming the nearest and its distance" \
            WaitLine 120 '^click at \(5, 5\): no particle is drawn within 20 px; the nearest, particle [0-9]+, is [0-9]+ px away at \([0-9.]+, [0-9.]+\), so none is picked$'
        Check "the trace goes on" WaitFor 60 eval '[[ "$(Title)" == *"tracing particle '"$again"'"* ]]'
        Key t
        Check "T ends the trace" WaitLine 60 "^T: particle $again no longer traced$"
        ;;
    slow-again)
        # Updates of some seconds made again: the watchdog names each frame as it is made
        # again, and the state it is made from, not the frame shown before the key
        export ZUNA_LIVE_WATCHDOG_SECONDS=3 ZUNA_LIVE_HANG_SECONDS=300
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        SlowUpdate 2000
        StartLive "$SET_NAME" --history 48 --at 3
        Check "--at 3" WaitLine 600 '^--at 3: frame 3 made by build 1, paused'
        Check "the frames on the way named as they are made" \
            grep -qE '^zuna-live: frame 3 of build 1 has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the first limit of 3\.0 s' "$WORK/err.txt"
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key Left
        Check "Left makes frame 2 again from the seed" \
            WaitLine 300 '^Left: frame 2 made by build 1, paused; 2 updates from the state kept at frame 0$'
        local frame
        for frame in 1 2; do
            Check "frame $frame is named as made again from the seed" \
                grep -qE "^zuna-live: frame $frame of build 1, made again from the state kept at frame 0, has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the first limit of 3\.0 s" "$WORK/err.txt"
        done
        Check "and frame 3, no longer being made, is not" [ "$(grep -c '^zuna-live: frame 3 of build 1, made again' "$WORK/err.txt")" = 0 ]
        Check "the lines are the first limit's only" [ "$(grep -c 'second limit' "$WORK/err.txt")" = 0 ]
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        ;;
    inspect-at)
        # The update that made frame 12 stepped into for particle 5, paused there; I
        # steps into it again, and one frame back, a copy that left the frame before unmade
        KeepOriginal
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        INSPECTED=5
        StartLive "$SET_NAME" --at 12 --inspect 5
        Check "--at 12" WaitLine 300 '^--at 12: frame 12 made by build 1, paused; reached in 12 updates without drawing$'
        Check "the update that made frame 12 stepped into for particle 5" \
            WaitLine 120 '^--inspect: particle 5 in the update that makes frame 12, as the driver ran the instrumented copy: [0-9,]+ records?$'
        Check "its outputs are the real run's" WaitLine 60 "^--inspect: its outputs are the real run's, bit for bit$"
        Check "then the draw of frame 12 for particle 5: rendervs.fx" \
            WaitLine 60 '^--inspect: particle 5 in the draw of frame 12: rendervs\.fx, as the driver ran its instrumented copy: [0-9,]+ records?$'
        Check "and rendergs.fx for its point, saying what it emitted" \
            WaitLine 60 "^--inspect: particle 5's point in the draw of frame 12: rendergs\.fx, as the driver ran its instrumented copy: [0-9,]+ records?; it emitted (nothing|1 point)$"
        # The shipped rendergs.fx's last statement, emitted or not
        Check "to its end" WaitLine 60 "^$SET_NAME[/\\\\]rendergs\.fx:[0-9]+:[0-9]+: (EndPrimitive\(\);|if \(v_visible\[0\] > 0\.5\) -> false)$"
        DrawBlock --inspect 12 > "$WORK/draw-12.txt"
        Check "rendervs.fx's statements with their values, gl_Position among its outputs ($(grep -c '' "$WORK/draw-12.txt") lines)" \
            [ "$(grep -cE '^rendervs\.fx:[0-9]+:[0-9]+: .* -> ' "$WORK/draw-12.txt")" -ge 15 ] && grep -qE '^rendervs\.fx:[0-9]+:[0-9]+: gl_Position -> ' "$WORK/draw-12.txt"
        InspectBlock --inspect 12 > "$WORK/inspect-12.txt"
        Check "each statement that ran, on its line of tfvs.fx, with its value ($(grep -c '' "$WORK/inspect-12.txt") lines)" \
            [ "$(grep -cE "^$SET_NAME[/\\\\]tfvs\.fx:[0-9]+:[0-9]+: .* -> " "$WORK/inspect-12.txt")" -ge 20 ]
        Check "its outputs are frame 12's traced bits: $(OutputBits < "$WORK/inspect-12.txt")" \
            [ "$(OutputBits < "$WORK/inspect-12.txt")" = "$(TraceBits 12)" ]
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key i
        Check "I steps into the traced particle's update of the frame shown" \
            WaitLine 120 '^I: particle 5 in the update that makes frame 12, as the driver ran the instrumented copy: '
        Check "to its end" WaitLine 60 "^I: its outputs are the real run's, bit for bit$"
        Check "and prints what --inspect did" [ "$(InspectBlock I 12)" = "$(cat "$WORK/inspect-12.txt")" ]
        Check "then the draw's stages" \
            WaitLine 60 "^I: particle 5's point in the draw of frame 12: rendergs\.fx, as the driver ran its instrumented copy: "
        Check "as --inspect did" WaitFor 60 eval '[ "$(DrawBlock I 12)" = "$(cat "$WORK/draw-12.txt")" ]'
        Key Left
        Check "Left to frame 11, a copy" WaitLine 120 '^Left: frame 11 made by build 1, paused; 0 updates from the state kept at frame 11$'
        Key i
        Check "I there" WaitLine 120 '^I: particle 5 in the update that makes frame 11, as the driver ran the instrumented copy: '
        Check "to its end" WaitFor 60 eval '[ "$(LineCount "^I: its outputs are the real run.s, bit for bit$")" = 2 ]'
        InspectBlock I 11 > "$WORK/inspect-11.txt"
        Check "and the draw of frame 11" \
            WaitLine 60 "^I: particle 5's point in the draw of frame 11: rendergs\.fx, as the driver ran its instrumented copy: "
        Check "to its end" WaitFor 60 eval '[ "$(LineCount "^$SET_NAME[/\\\\]rendergs\.fx:[0-9]+:[0-9]+: (EndPrimitive\(\);|if \(v_visible\[0\] > 0\.5\) -> false)$")" = 3 ]'
        DrawBlock I 11 > "$WORK/draw-11.txt"
        Check "its outputs are frame 11's traced bits: $(OutputBits < "$WORK/inspect-11.txt")" \
            [ "$(OutputBits < "$WORK/inspect-11.txt")" = "$(TraceBits 11)" ]
        Check "still at frame 11: no step ran" [ "$(LineCount '^step: ')" = 0 ]
        PictureIsFrame 11
        INSPECT_FRAME=11
        ;;
    inspect-finding)
        # A NaN made at frame 13 by a sqrt of a negative: F goes back to that frame from
        # two frames on, tracing the particle it names, and I there names the sqrt
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        PutFault nan-between-reads "$WORK/$SET_NAME"
        INSPECTED=0
        StartLive "$SET_NAME" --at 12
        Check "--at 12" WaitLine 300 '^--at 12: frame 12 made by build 1, paused'
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key f
        Check "F before any finding says so" WaitLine 60 '^F: no finding of the build drawn names a frame yet$'
        Key period
        Check "the NaN found made at frame 13" \
            WaitLine 120 "^$SET_NAME[/\\\\]tfvs\.fx:105:74: error: nextpos holds NaN or infinity: made at frame 13 in .*first met at particle 0, "
        Check "and at once on the sqrt that made it, from an inspect of particle 0's update" \
            WaitLine 120 "^$SET_NAME[/\\\\]tfvs\.fx:105:[0-9]+: error: sqrt\(-1\.0 - brightness\) is NaN for particle 0 in frame 13: its argument -1\.0 - brightness is -[0-9.]+$"
        Key period
        Key period
        Check "two steps on" WaitLine 120 '^step: frame 15$'
        Key f
        Check "F names the finding's frame and particle" \
            WaitLine 60 "^F: frame 13, the first a finding named \($SET_NAME[/\\\\]tfvs\.fx:105:74\); particle 0 traced$"
        Check "and goes there" WaitLine 120 '^F: frame 13 made by build 1, paused; [0-9]+ updates? from the state kept at frame [0-9]+$'
        Check "its NaN traced" WaitLine 60 '^trace: frame 13, particle 0: pos -?nan '
        Key i
        Check "I steps into particle 0's update of frame 13" \
            WaitLine 120 '^I: particle 0 in the update that makes frame 13, as the driver ran the instrumented copy: '
        Check "and puts the NaN on the sqrt that made it, with its argument" \
            WaitLine 60 "^$SET_NAME[/\\\\]tfvs\.fx:105:[0-9]+: error: sqrt\(.*\) is NaN for particle 0 in frame 13: its argument "
        Check "its outputs are the real run's" WaitLine 60 "^I: its outputs are the real run's, bit for bit$"
        ;;
    *)
        echo "FAIL: no row $1"
        FAILED=$((FAILED + 1))
        return
        ;;
    esac
    Check "still running" StillRunning
    EndWithEsc
    ComparePictures
    [ -n "$TRACED_33" ] && CompareReadBack 33 123457 "$TRACED_33"
    [ -n "$INSPECT_FRAME" ] && CompareInspect "$INSPECT_FRAME" "$WORK/inspect-$INSPECT_FRAME.txt" "$WORK/draw-$INSPECT_FRAME.txt"
}

if [ "$KIND" = wine ]; then
    StartTestXvfb
    WinePrefix "history-$1"
    EndStarted
    # NOTE: the set-up's clean-up takes the prefix, which Wine makes again as the
    # first row starts: that one goes as the script ends
    AtExit rm -rf "$WINEPREFIX"
fi
AtExit Finish
for row in "$@"; do
    echo "=== $row ($KIND)"
    StartTestXvfb
    [ "$KIND" = wine ] && StartedPrefix "$WINEPREFIX"
    WORK="$WORK_DIR/history-$row-$KIND"
    PENDING=()
    PICTURES=0
    TRACED_33=""
    INSPECT_FRAME=""
    rm -rf "$WORK"
    mkdir -p "$WORK"
    Row "$row"
    EndStarted
done
