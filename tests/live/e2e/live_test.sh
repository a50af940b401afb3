#!/bin/bash
# zuna-live end to end on an X server of its own, one behaviour a row:
#   live_test.sh native PATH_TO_zuna-live ROW...
#   live_test.sh wine PATH_TO_zuna-live.exe ROW...
#   live_test.sh --rows                      the rows' names
# zuna-snapshot is taken from beside the program. Needs HOLD_FOCUS, SEND_CLOSE,
# COUNT_FRAMES, COUNT_PRESENTS, DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

ROWS=(saved-change half-save typo pause-step restart picture f5-focus watchdog memory bad-arguments bad-files
    busy-file non-ascii editors nan save-patterns lost-stage same-size folder-life slow-frame long-first-draw non-ascii-dir
    finds-infinity finds-no-primitive finds-clipped finds-discard finds-black finds-few-pixels finds-off-screen
    finds-frozen finds-growth finds-convergence finds-mostly-black finds-behind finds-on-a-line finds-w-zero
    finds-geometry-share finds-dear-update made-frame at-nan)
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
SEP=/
[ "$KIND" = wine ] && SEP='\'
GUIDE="$HERE/../../../docs/shaders.md"
# Every build compiles afresh: a cached one would give no log
export MESA_SHADER_CACHE_DISABLE=true

source "$HERE/live_lib.sh"
source "$HERE/../../support/set_faults.sh"

# Where a finding on a file of the set is printed: set/FILE, set\FILE under Wine
AT="^set[/\\\\]"

# The finding a fault of set_faults.sh must give in zuna-live, as zuna-check gives it
# for the same fault; its file, line and column at the start
FindingOf()
{
    case "$1" in
    infinity) echo "${AT}tfvs\.fx:104:5: error: nextstate holds NaN or infinity: made at frame [0-9]+ in 1,048,576 particles" ;;
    no-primitive) echo "${AT}rendergs\.fx: error: the geometry stage emitted no primitive in any of the 2 frames, so nothing is drawn$" ;;
    clipped) echo "${AT}rendervs\.fx:36:5: error: the picture at frame [0-9]+ is black: 0 of 921,600 pixels lit: every one of the [0-9,]+ primitives is clipped, so none reaches the rasterizer" ;;
    discard) echo "${AT}renderfs\.fx:9:5: error: the picture at frame [0-9]+ is black: .* fragments run, but renderfs\.fx writes none: its discard takes every fragment$" ;;
    black) echo "${AT}renderfs\.fx:9:5: error: the picture at frame [0-9]+ is black: .* fragments, and they are black: look at the colour it writes \(frag_colour\)$" ;;
    few-pixels) echo "${AT}tfvs\.fx:102:5: error: the picture at frame [0-9]+ is black: .* the particles sit in a few pixels; nextpos spreads over 0 in x, 0 in y, 0 in z" ;;
    off-screen) echo "${AT}rendervs\.fx:51:5: warning: the picture at frame [0-9]+ is mostly off-screen: .*; rendervs\.fx writes gl_Position" ;;
    frozen) echo "${AT}tfvs\.fx:104:5: warning: no particle moved in 10 frames: every nextpos\.xyz is as seeded, and the update changed nothing in any stream$" ;;
    growth) echo "${AT}tfvs\.fx:102:5: warning: nextpos grows without bound: its largest magnitude is .* a frame; at that rate it passes the float range at frame [0-9]+" ;;
    convergence) echo "${AT}tfvs\.fx:102:5: warning: every particle converges to one position: nextpos spreads over " ;;
    mostly-black) echo "${AT}renderfs\.fx:9:5: warning: the picture at frame [0-9]+ is mostly black: [0-9]+ % of the [0-9,]+ pixels the draw writes are black \([0-9,]+ lit\)" ;;
    behind) echo "${AT}rendervs\.fx:36:5: warning: the picture at frame [0-9]+ loses [45][0-9] % of its primitives to the clipper: " ;;
    on-a-line) echo "${AT}rendervs\.fx:36:5: warning: the picture at frame [0-9]+ puts every point on one line: .* so the gl_Position rendervs\.fx writes puts them there" ;;
    geometry-share) echo "${AT}rendergs\.fx:16:9: warning: the geometry stage emits for only a share of its points: 0\.[45][0-9] primitives a point at frame [0-9]+, [45][0-9] % of the 0\.9[0-9] build 1's emitted on the same particles" ;;
    w-zero) echo "${AT}rendergs\.fx:14:9: error: the picture at frame [0-9]+ is black: .* cover no pixel, so renderfs\.fx never runs; rendergs\.fx writes gl_Position" ;;
    dear-update) echo "${AT}tfvs\.fx: warning: the update's least frame takes [0-9.]+ ms \(to [0-9.]+ ms over 9 frames\) of (processor time|GPU time \(timer queries\)|time), [0-9.]+ times the least of a minimal update's \(nextpos = pos, \.\.\.\) run beside it on this driver, [0-9.]+ ms \(to [0-9.]+ ms over 3 frames\): both run once a particle, so the cost is in tfvs\.fx's own work$" ;;
    esac
}

# FaultOf FINDING: the fault of set_faults.sh that makes it
FaultOf()
{
    case "$1" in
    no-primitive) echo geometry-never-emits ;;
    clipped) echo clipped-by-z ;;
    discard) echo discard-everywhere ;;
    black) echo black-colour ;;
    few-pixels) echo collapsed-to-a-point ;;
    frozen) echo nothing-moves ;;
    mostly-black) echo black-bands ;;
    behind) echo half-behind ;;
    w-zero) echo geometry-w-zero ;;
    geometry-share) echo geometry-drops-half ;;
    *) echo "$1" ;;
    esac
}

# NanByBits FRAME: particle 0's nextpos.x in the trace of FRAME is NaN, printed
# "nan" or "-nan" by its sign bit, whatever the C library would print
NanByBits()
{
    Out | grep -aE "^trace: frame $1, particle 0: pos " | head -n 1 | python3 -c '
import re, sys
line = sys.stdin.read()
match = re.search(r"pos (\S+) \S+ \S+ \S+ \[([0-9a-f]{8})", line)
bits = int(match.group(2), 16) if match else 0
print("traced:", line.strip())
sys.exit(0 if match and bits & 0x7F800000 == 0x7F800000 and match.group(1) == ("-" if bits >> 31 else "") + "nan" else 1)'
}

# OkOnlyBefore REGEX: build 2's line says ok only if it came before the first such line
OkOnlyBefore()
{
    local ok_at found_at
    ok_at="$(Out | grep -naE '^build 2: ok' | head -n 1 | cut -d: -f1)"
    found_at="$(Out | grep -naE "$1" | head -n 1 | cut -d: -f1)"
    [ -n "$found_at" ] && { [ -z "$ok_at" ] || [ "$ok_at" -lt "$found_at" ]; }
}

# Finds FINDING: its fault saved into a running zuna-live, and the finding printed once
# the build is made, once a build, with the build's line or the title counting it
Finds()
{
    local expect
    expect="$(FindingOf "$1")"
    StartOnSet
    PutFault "$(FaultOf "$1")" "$WORK/set"
    Check "the fault's build is made" WaitLine 300 '^build 2: '
    Check "its frames show what zuna-check finds: $expect" WaitLine 300 "$expect"
    Check "the build's line counts it, or the title once it came after" \
        WaitFor 60 eval 'HasLine "^build 2: drawn with [0-9]+ (errors?|warnings?)" || [[ "$(Title)" == *"build 2: drawn with "* ]]'
    Check "the build's line says ok only before it came" OkOnlyBefore "$expect"
    # Two pictures and three rounds of the state later
    FramesPresented 35
    Check "once a build" [ "$(LineCount "$expect")" = 1 ]
}

# --- The rows ---

Row()
{
    case "$1" in
    saved-change)
        StartOnSet
        GreenFragment
        Check "a saved change is built without a key" WaitLine 300 '^build 2: ok: '
        Check "and drawn: the picture is green" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        Check "no key was seen" [ "$(LineCount '^(F5|Space|S|R|\.|Right|Esc):')" = 0 ]
        ;;
    half-save)
        StartOnSet
        local bytes
        # A change at the end, so the whole is not what build 1 read
        { cat "$WORK/set/tfvs.fx"; echo "// saved again"; } > "$WORK/tfvs.whole"
        bytes="$(wc -c < "$WORK/tfvs.whole")"
        # Written in place in two steps, with a frame between them
        head -c $((bytes / 2)) "$WORK/tfvs.whole" > "$WORK/set/tfvs.fx"
        Check "the first half is seen as a save" WaitLine 120 '^saved: tfvs\.fx$'
        FramesPresented 1
        tail -c +$((bytes / 2 + 1)) "$WORK/tfvs.whole" >> "$WORK/set/tfvs.fx"
        Check "one build once the file stands still" WaitLine 300 '^build 2: '
        FramesPresented 6
        Check "it is of the whole file: ok" HasLine '^build 2: ok: '
        Check "no build of half a file: no error" [ "$(LineCount ': error: ')" = 0 ]
        Check "no second build" [ "$(LineCount '^build 3')" = 0 ]
        ;;
    typo)
        StartOnSet
        sed -i '73s/    if (clock/    iff (clock/' "$WORK/set/tfvs.fx"
        Check "a typo prints tfvs.fx:73:24: error:" WaitLine 300 "^set[/\\\\]tfvs\\.fx:73:24: error: syntax error"
        Check "and its summary keeps the last good build" \
            WaitLine 60 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        Check "the last picture goes on: its pixels still change" FramesKeepComing "$WINDOW"
        Check "it shows particles" ShowsParticles "$WINDOW" "$WORK/kept.png"
        Check "the title says which build is drawn" WaitFor 60 eval '[[ "$(Title)" == *"build 2 failed, build 1 drawn"* ]]'
        # Two frames apart, so a picture that merely swaps between the two buffer sets shows
        Check "the window has the focus" Focus
        Key space
        Check "paused" WaitLine 60 '^Space: paused at frame'
        Check "a picture" SavePicture
        cp "$PICTURE" "$WORK/kept_a.png"
        local frame="$PICTURE_FRAME"
        Key period
        Key period
        Check "two steps" WaitLine 60 "^step: frame $((frame + 2))$"
        Check "a picture two frames on" SavePicture
        Check "the last good update still runs: frame $((frame + 2)) differs from frame $frame" \
            [ "$(Differing "$WORK/kept_a.png" "$PICTURE")" != 0 ]
        Key space
        sed -i '73s/    iff (clock/    if (clock/' "$WORK/set/tfvs.fx"
        GreenFragment
        Check "the next good save replaces it" WaitLine 300 '^build 3: ok: '
        Check "its picture is drawn" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        Check "the title no longer speaks of a failed build" WaitFor 60 eval '[[ "$(Title)" != *failed* ]]'
        ;;
    pause-step)
        StartOnSet
        Check "the window has the focus" Focus
        Key space
        Check "Space pauses" WaitLine 60 '^Space: paused at frame [0-9]+'
        local frame
        frame="$(Out | grep -aE '^Space: paused at frame' | sed -E 's/^Space: paused at frame ([0-9]+).*/\1/')"
        Check "a picture while paused" SavePicture
        local first="$PICTURE"
        Check "it is of frame $frame ($PICTURE_FRAME)" [ "$PICTURE_FRAME" = "$frame" ]
        cp "$first" "$WORK/paused_a.png"
        FramesPresented 3
        Check "a second picture frames later" SavePicture
        Check "it is of the same frame ($PICTURE_FRAME)" [ "$PICTURE_FRAME" = "$frame" ]
        Check "the state held: the two read-backs are equal" Same "$WORK/paused_a.png" "$PICTURE"
        Key period
        Check "a step advances exactly one frame" WaitLine 60 "^step: frame $((frame + 1))$"
        Check "a picture after the step" SavePicture
        Check "it is of frame $((frame + 1)) ($PICTURE_FRAME)" [ "$PICTURE_FRAME" = $((frame + 1)) ]
        Check "and differs from the paused one" [ "$(Differing "$WORK/paused_a.png" "$PICTURE")" != 0 ]
        FramesPresented 3
        Check "and nothing ran on by itself" [ "$(LineCount '^step: ')" = 1 ]
        Key space
        Check "Space runs on" WaitLine 60 "^Space: running on from frame $((frame + 1))$"
        ;;
    restart)
        StartOnSet
        Check "the window has the focus" Focus
        Key space
        Check "paused" WaitLine 60 '^Space: paused at frame'
        Key r
        Check "R restarts from the seed" WaitLine 120 '^R: restarted from the seed; frame 1 is the next step$'
        local step
        for step in 1 2 3 4 5; do
            Key period
            WaitLine 60 "^step: frame $step$" || break
        done
        Check "five steps from the seed" HasLine '^step: frame 5$'
        Check "a picture of frame 5" SavePicture
        Check "named with its frame: $(basename "$PICTURE")" [ "$(basename "$PICTURE")" = zuna-live-frame-5.png ]
        # Ended first: under Wine another program's window that comes and goes leaves
        # the window without the keys
        Check "still running" StillRunning
        EndWithEsc
        local set_arg="$WORK/set" out="$WORK/snapshot5.png"
        if [ "$KIND" = wine ]; then
            set_arg="$(winepath -w "$set_arg")"
            (cd "$WORK" && wine "$SNAPSHOT" "$set_arg" 5 "$(winepath -w "$out")" > snapshot.out 2>&1)
        else
            (cd "$WORK" && "$SNAPSHOT" "$set_arg" 5 "$out" > snapshot.out 2>&1)
        fi
        Check "zuna-snapshot DIR 5 wrote its frame" [ -f "$out" ]
        Check "frame 5 after R is zuna-snapshot's frame 5, pixel for pixel" Same "$out" "$PICTURE"
        return
        ;;
    picture)
        StartOnSet
        Check "the window has the focus" Focus
        Check "S writes the picture" SavePicture
        Check "as a 1280x720 PNG" [ "$(identify -format '%m %wx%h' "$PICTURE" 2> /dev/null)" = "PNG 1280x720" ]
        Check "in the folder zuna-live was started in" [ "$(dirname "$(realpath "$PICTURE")")" = "$(realpath "$WORK")" ]
        Lit "$PICTURE"
        Check "of the particles ($LIT_SHARE lit)" Above "$LIT_SHARE" 0.01
        # Closed as a window manager's close button does (under Wine by Alt+F4), instead of Esc
        if [ "$KIND" = native ]; then
            "$SEND_CLOSE" "$WINDOW"
        else
            SendAltF4 "$WINDOW"
        fi
        Check "closing the window ends it" WaitFor 120 Exited
        Check "with status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
        Check "saying so" HasLine '^the window was closed: quit$'
        return
        ;;
    f5-focus)
        StartOnSet
        "$HOLD_FOCUS" > "$WORK/holder.txt" 2> /dev/null &
        Started $!
        Check "another program's window takes the focus" WaitFor 60 HolderHasFocus
        # F5 typed into the other program, as into an editor
        Key F5
        Check "the other program gets F5" WaitFor 60 grep -q '^press F5$' "$WORK/holder.txt"
        if [ "$KIND" = native ]; then
            # And sent to the window itself while it does not have the focus
            xdotool key --window "$WINDOW" F5
            Check "sent to the window, it is ignored" \
                WaitLine 60 '^F5: ignored, the window does not have the keyboard focus$'
        fi
        FramesPresented 3
        Check "F5 without the focus builds nothing" [ "$(LineCount '^build 2')" = 0 ]
        Check "and does not rebuild" [ "$(LineCount '^F5: rebuild$')" = 0 ]
        Check "the window takes the focus" Focus
        Key F5
        Check "F5 with the focus rebuilds" WaitLine 120 '^F5: rebuild$'
        Check "one build" WaitLine 120 '^build 2: ok: '
        # Held: the keyboard repeats faster than frames come, one line a build all the same
        xdotool keydown F5
        FramesPresented 8
        xdotool keyup F5
        # The last build's line comes once its first frames have run
        FramesPresented 14
        local rebuilds builds
        rebuilds="$(LineCount '^F5: rebuild$')"
        builds="$(LineCount '^build [0-9]+: ')"
        Check "a held F5 gives one line a rebuild: $rebuilds lines, $builds builds" [ "$rebuilds" = $((builds - 1)) ]
        Check "and made several" [ "$builds" -gt 3 ]
        ;;
    watchdog)
        # Above what a first frame takes to compile under Wine on a busy machine
        export ZUNA_LIVE_WATCHDOG_SECONDS=15 ZUNA_LIVE_HANG_SECONDS=30
        StartOnSet
        # A loop too long for any frame (minutes here): each particle's 60,000 steps depend on the last
        SlowUpdate 60000
        Check "the slow set is seen" WaitLine 300 '^saved: tfvs\.fx$'
        local first_seen end_seen first second
        first_seen="$(SeenAt 300 'past the first limit' "$WORK/err.txt")"
        end_seen="$(ExitSeenAt 300)"
        Check "the program ends instead of hanging" Exited
        Check "with status 1 ($(ExitStatus))" [ "$(ExitStatus)" = 1 ]
        Check "saying at the first limit which frame, build and pass, and the second limit" \
            grep -qE '^zuna-live: frame [0-9]+ of build 2 has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the first limit of 15\.0 s; at 30\.0 s zuna-live ends[[:space:]]*$' "$WORK/err.txt"
        Check "and at the second where to look" \
            grep -qE '^zuna-live: frame [0-9]+ of build 2 has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the second limit of 30\.0 s: look for a loop' "$WORK/err.txt"
        Check "and that it ends" grep -q 'zuna-live ends with status 1' "$WORK/err.txt"
        # The frame's time, counted from its start: said so at each limit, and the end
        # comes the two limits' difference after the first's line, not the second's whole
        first="$(StatedSeconds 'past the first limit' "$WORK/err.txt")"
        second="$(StatedSeconds 'past the second limit' "$WORK/err.txt")"
        Check "the first limit's line states the frame's time, ${first:-none} s" Within 15 "$first" 16
        Check "the second's too, ${second:-none} s, the frame's since it started" Within 30 "$second" 31
        Check "it ends 15 s after the first limit's line, not at once nor 30 s after: $first_seen to $end_seen" \
            Within 10 "$(awk -v a="$first_seen" -v b="$end_seen" 'BEGIN { print b - a }')" 22.5
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        return
        ;;
    memory)
        # NOTE: as in the soak, llvmpipe's rasterizer threads take on some 36 MiB at
        # random when they fall behind; rasterizing in the calling thread keeps what
        # is measured to the program and its builds. A set that costs little a frame,
        # so that hundreds of builds take minutes: an update that copies, points
        # outside the picture
        export LP_NUM_THREADS=0
        StartOnSet
        Check "the window has the focus" Focus
        cat > "$WORK/good.fx" << 'EOF'
#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
void main() { nextpos = pos; nextacc = acc; nextstate = state; }
EOF
        sed 's/nextpos = pos;/nextpos = pos/' "$WORK/good.fx" > "$WORK/bad.fx"
        printf '#version 330\nlayout(location = 0) in vec4 pos;\nvoid main() { gl_Position = vec4(2.0, 2.0, 0.0, 1.0); }\n' |
            SaveAs rendervs.fx
        : | SaveAs rendergs.fx
        GreenFragment
        local build rss_warm="" rss_end=""
        # Alternating good and bad, each rebuilt at once by F5
        for ((build = 2; build <= 301; build++)); do
            if ((build % 2)); then cp "$WORK/good.fx" "$WORK/set/tfvs.fx"; else cp "$WORK/bad.fx" "$WORK/set/tfvs.fx"; fi
            Key F5
            # A good build's line comes a few frames later, with its figures
            WaitLine 120 "^build $build: " || break
            [ "$build" = 51 ] && rss_warm="$(ResidentKib)"
        done
        rss_end="$(ResidentKib)"
        Check "300 builds made" HasLine '^build 301: '
        Check "half of them kept the last good build" [ "$(LineCount ', last good build [0-9]+ still drawn$')" -ge 150 ]
        echo "resident memory after 50 builds: ${rss_warm:-?} KiB, after 300: ${rss_end:-?} KiB"
        Check "no growth over 250 builds: within 8 MiB" GrewAtMost "$rss_warm" "$rss_end" 8192
        unset LP_NUM_THREADS
        ;;
    bad-arguments)
        local args status
        printf 'not a folder\n' > "$WORK/plain.txt"
        for args in "$WORK/nowhere" "$WORK/plain.txt" "$WORK $WORK" "--bogus"; do
            if [ "$KIND" = wine ]; then
                # shellcheck disable=SC2086
                (cd "$WORK" && wine "$PROGRAM" $args > args.out 2> args.err)
            else
                # shellcheck disable=SC2086
                (cd "$WORK" && "$PROGRAM" $args > args.out 2> args.err)
            fi
            status=$?
            Check "'$args' exits 2 ($status)" [ "$status" = 2 ]
            Check "'$args' gives one line with the usage" \
                [ "$(grep -c '^zuna-live: .*; usage: zuna-live \[DIR\]' "$WORK/args.err")" = 1 ]
            Check "'$args' prints nothing else" [ ! -s "$WORK/args.out" ]
        done
        return
        ;;
    bad-files)
        StartOnSet
        # A folder in place of the update, then nothing, then a pipe
        rm "$WORK/set/tfvs.fx"
        mkdir "$WORK/set/tfvs.fx"
        Check "a folder as tfvs.fx: a clear line" WaitLine 300 'tfvs\.fx: error: cannot be read as a shader file'
        Check "and the last good build kept" WaitLine 60 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        rmdir "$WORK/set/tfvs.fx"
        Check "tfvs.fx gone: a clear line" WaitLine 300 'tfvs\.fx: error: missing: no file at '
        Check "and the last good build kept" WaitLine 60 '^build 3: [0-9]+ errors?, last good build 1 still drawn$'
        mkfifo "$WORK/set/tfvs.fx"
        if [ "$KIND" = native ]; then
            Check "a pipe as tfvs.fx: no hang, the last good build kept" \
                WaitLine 300 '^build 4: [0-9]+ errors?, last good build 1 still drawn$'
            Check "and a clear line" [ "$(LineCount 'tfvs\.fx: error: cannot be read as a shader file')" = 2 ]
        fi
        # NOTE: under Wine a pipe is no file at all to the program, so nothing changed
        Check "the picture goes on" FramesKeepComing "$WINDOW"
        rm "$WORK/set/tfvs.fx"
        cp "$DATA_DIR/tfvs.fx" "$WORK/set/tfvs.fx"
        Check "the file back: ok again" WaitLine 300 '^build [45]: ok: '
        ;;
    busy-file)
        StartOnSet
        # Written every twentieth of a second, longer than the settling time lasts
        (while :; do echo "// $RANDOM" >> "$WORK/set/renderfs.fx"; sleep 0.05; done) &
        local writer=$!
        Started "$writer"
        Check "a file that keeps changing is said so once" WaitLine 300 '^renderfs\.fx keeps changing: the build waits until the files stand still'
        Check "the picture goes on meanwhile" FramesKeepComing "$WINDOW"
        Check "no build while it changes" [ "$(LineCount '^build 2')" = 0 ]
        kill "$writer"
        wait "$writer" 2> /dev/null
        Check "once it stands still, one build" WaitLine 300 '^build 2: ok: '
        ;;
    non-ascii)
        # Started in the set's folder without DIR, which then defaults to it
        SET_NAME="sét ünïcode"
        START_IN="$WORK/$SET_NAME"
        StartOnSet
        Check "nothing is taken for missing" [ "$(LineCount 'missing')" = 0 ]
        Check "the title names the folder" WaitFor 60 eval '[[ "$(Title)" == "zuna-live: sét ünïcode - "* ]]'
        sed -i '73s/    if (clock/    iff (clock/' "$WORK/$SET_NAME/tfvs.fx"
        Check "its findings name the file" WaitLine 300 "^\\.[/\\\\]tfvs\\.fx:73:24: error: "
        Check "and the last good build is kept" WaitLine 60 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        Check "the window has the focus" Focus
        Key s
        Check "S writes the picture" WaitLine 60 '^S: frame [0-9]+ written to '
        local shot
        shot="$(Out | grep -aE '^S: frame' | LC_ALL=C sed -E 's/^S: frame ([0-9]+) .*/\1/')"
        Check "in the folder: zuna-live-frame-$shot.png" [ -f "$WORK/$SET_NAME/zuna-live-frame-$shot.png" ]
        SET_NAME=set
        START_IN=""
        ;;
    non-ascii-dir)
        # The same folder given as DIR, as the other companions take it
        SET_NAME="sét ünïcode"
        StartOnSet
        Check "nothing is taken for missing" [ "$(LineCount 'missing')" = 0 ]
        Check "the title names the folder" WaitFor 60 eval '[[ "$(Title)" == "zuna-live: sét ünïcode - "* ]]'
        GreenFragment
        Check "a save in it is built" WaitLine 300 '^build 2: ok: '
        SET_NAME=set
        ;;
    nan)
        StartOnSet
        cp "$WORK/set/tfvs.fx" "$WORK/tfvs.good"
        PutFault nan-carried "$WORK/set"
        # The folder as the go-there command names it: quoted for cmd under Wine
        local GO_SET=set
        [ "$KIND" = wine ] && GO_SET='"set"'
        local nan="${AT}tfvs\\.fx:105:5: error: nextacc holds NaN or infinity: made at frame [0-9]+ in 1,048,576 particles, 1,048,576 at frame [0-9]+; first met at particle 0, nextacc\\.y: zuna-live $GO_SET --at [0-9]+ --trace 0$"
        Check "a NaN in every particle is reported as zuna-check reports it" WaitLine 300 "$nan"
        # Made in build 2's first frame, from build 1's clean state: build 2's own
        local made start
        made="$(Out | grep -aE "$nan" | sed -E 's/.* made at frame ([0-9]+) .*/\1/')"
        start="$(Out | grep -aE "$nan" | sed -E 's/.* --at ([0-9]+) .*/\1/')"
        Check "made in the frame after the one it goes to ($made, $start)" [ "$made" = $((start + 1)) ]
        Check "with the hint that the particles carry it, made by this build" \
            HasLine '^the particles carry it; R restarts from the seed$'
        Check "the build's line counts it: not ok" WaitLine 120 '^build 2: drawn with [0-9]+ errors: '
        FramesPresented 25
        Check "once a build" [ "$(LineCount "$nan")" = 1 ]
        Check "the window has the focus" Focus
        local hints
        hints="$(LineCount '^the particles carry it; R restarts from the seed$')"
        Key r
        Check "R restarts from the seed" WaitLine 120 '^R: restarted from the seed'
        Check "the build makes it again from the seed, and says so" \
            WaitFor 120 eval '[ "$(LineCount "^the particles carry it; R restarts from the seed$")" -gt "$hints" ]'
        # Mended: the particles still carry it, and the line says so
        cp "$WORK/tfvs.good" "$WORK/set/tfvs.fx"
        Check "the mended build is made" WaitLine 300 '^build 3: '
        Check "the NaN the particles carry from build 2's frames is reported under build 3" \
            WaitLine 300 '^the particles carry it from before build 3; R restarts from the seed$'
        Check "the window has the focus again" Focus
        Key r
        Check "R again" WaitLine 120 '^R: restarted from the seed.*' 
        local reported
        reported="$(LineCount 'holds NaN or infinity')"
        FramesPresented 25
        Check "from the seed, build 3 makes none" [ "$(LineCount 'holds NaN or infinity')" = "$reported" ]
        ;;
    finds-*)
        Finds "${1#finds-}"
        ;;
    made-frame)
        # A NaN made at frame 13, between two of zuna-check's read-backs, in a folder
        # whose name needs quoting: zuna-check names that frame, its particles and the
        # command that goes there; the command, run as printed in the build's own shell,
        # starts zuna-live there, and zuna-live names the same frame and count
        SET_NAME="my nan's set"
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        PutFault nan-between-reads "$WORK/$SET_NAME"
        local checker made line at
        checker="$(dirname "$PROGRAM")/zuna-check$EXE"
        (cd "$WORK" && RunProgram "$checker" "$SET_NAME" --frames 20 > "$WORK/check.txt" 2> "$WORK/check_err.txt")
        made="$(tr -d '\r' < "$WORK/check.txt" | grep -aoE 'nextpos holds NaN or infinity: made at frame [0-9]+ in [0-9,]+ particles?' | head -n 1)"
        Check "zuna-check names frame 13, where it was made: $made" [ "${made%% in *}" = "nextpos holds NaN or infinity: made at frame 13" ]
        line="$(tr -d '\r' < "$WORK/check.txt" | grep -a 'nextpos holds NaN' | sed -E 's/.*, nextpos\.x: //')"
        Check "and the command that goes there: $line" eval '[[ "$line" == "zuna-live "*" --at 12 --trace 0" ]]'
        # As printed: through sh natively, typed into cmd under Wine
        if [ "$KIND" = wine ]; then
            at="$(winepath -w "$(dirname "$PROGRAM")")"
            (cd "$WORK" && printf '%s\r\nexit\r\n' "$line" | WINEPATH="$at" exec wine cmd > "$WORK/out.txt" 2> "$WORK/err.txt") &
        else
            (cd "$WORK" && PATH="$(dirname "$PROGRAM"):$PATH" exec sh -c "$line" > "$WORK/out.txt" 2> "$WORK/err.txt") &
        fi
        PID=$!
        EXIT_STATUS=""
        Started "$PID"
        Check "it starts zuna-live on the set, paused at frame 12" \
            WaitLine 300 '^--at 12: frame 12 made by build 1, paused; reached in 12 updates without drawing$'
        Check "tracing particle 0" HasLine '^trace: frame 12, particle 0: pos '
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "the window has the focus" Focus
        Key period
        Check "a step makes frame 13" WaitLine 120 '^step: frame 13$'
        local found="^my nan's set[/\\\\]tfvs\\.fx:105:74: error: $made, [0-9,]+ at frame 13; first met at particle 0, nextpos\\.x: zuna-live .* --at 12 --trace 0$"
        Check "zuna-live finds it made at frame 13 in as many particles" WaitLine 120 "$found"
        Check "made by the one build there was, which the hint does not doubt" \
            HasLine '^the particles carry it; R restarts from the seed$'
        Check "its NaN traced by its bits, as on every build" NanByBits 13
        EndWithEsc
        # From the seed, where the state is read a slice a frame: the same frame and count
        StartLive "$SET_NAME"
        Check "from the seed too, zuna-live finds it made at frame 13 in as many particles" \
            WaitLine 300 "^my nan's set[/\\\\]tfvs\\.fx:105:74: error: $made, [0-9,]+ at frame 1[3-9]; first met at particle [0-9]+, nextpos\\.x: zuna-live .* --at 12 --trace [0-9]+$"
        WINDOW="$(LiveWindow)"
        ;;
    at-nan)
        # NaN in every particle from frame 5: --at 30 reaches a black frame without
        # drawing, and the finding comes as the run makes it, naming frame 5
        SET_NAME=set
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        PutFault nan-from-frame-5 "$WORK/$SET_NAME"
        StartLive "$SET_NAME" --at 30
        local found="${AT}tfvs\\.fx:105:[0-9]+: error: nextpos holds NaN or infinity: made at frame 5 in 1,048,576 particles"
        Check "--at 30 reaches frame 30" WaitLine 300 '^--at 30: frame 30 made by build 1, paused'
        Check "the run's updates were looked at: made at frame 5, in every particle" HasLine "$found"
        Check "said before the frame reached is" \
            [ "$(Out | grep -naE "$found" | head -n 1 | cut -d: -f1)" -lt "$(Out | grep -naE '^--at 30: frame 30' | cut -d: -f1)" ]
        Check "the build's line counts it" WaitLine 300 '^build 1: drawn with [0-9]+ errors?'
        Check "and never says ok over it" [ "$(LineCount '^build 1: ok')" = 0 ]
        Check "the finding once" [ "$(LineCount "$found")" = 1 ]
        WINDOW="$(LiveWindow)"
        ;;
    editors)
        StartOnSet
        sed -i '73s/    if (clock/    iff (clock/' "$WORK/set/tfvs.fx"
        Check "a typo's build" WaitLine 300 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        Out > "$WORK/live.txt"
        # Vim with the guide's errorformat, over what zuna-live printed
        local format
        format="$(grep -m 1 '^  :set errorformat=' "$GUIDE" | sed 's/^  :set errorformat=//')"
        Check "the guide gives an errorformat" [ -n "$format" ]
        (cd "$WORK" && vim -Nu NONE -i NONE -es -c "set errorformat=$format" -c 'cgetfile live.txt' \
            -c 'redir! > quickfix.txt' \
            -c 'for e in getqflist() | echo bufname(e.bufnr) . "|" . e.lnum . "|" . e.col . "|" . e.type . "|" . e.valid | endfor' \
            -c 'redir END' -c 'qa!')
        local update="set${SEP}tfvs.fx"
        Check "Vim reads the typo at its file, line and column" grep -qxF "$update|73|24|e|1" "$WORK/quickfix.txt"
        Check "and a finding about the whole file at the file" grep -qxF "$update|0|0|e|1" "$WORK/quickfix.txt"
        Check "and nothing else: every entry a finding" \
            [ "$(grep -c . "$WORK/quickfix.txt")" = "$(LineCount ': (error|warning): ')" ]
        # VS Code's $gcc problem matcher, its pattern as VS Code gives it
        Check "\$gcc's pattern reads the typo as file, line, column, severity" python3 - "$WORK/live.txt" "$update" << 'PY'
import re, sys
gcc = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")
hits = [m.groups()[:4] for m in map(gcc.match, open(sys.argv[1], encoding="utf-8").read().splitlines()) if m]
print("matched:", hits)
sys.exit(0 if (sys.argv[2], "73", "24", "error") in hits else 1)
PY
        ;;
    save-patterns)
        # The editors' ways of saving met in a trial, each after the last is built
        StartOnSet
        local builds
        cp "$WORK/set/renderfs.fx" "$WORK/renderfs.first"
        # Truncated, then written half a second later
        : > "$WORK/set/renderfs.fx"
        sleep 0.5
        GreenFragment
        Check "truncated then written 0.5 s later: one build, of the whole file" WaitLine 300 '^build 2: ok: '
        Check "the empty file was never built" [ "$(LineCount 'empty|^build 3')" = 0 ]
        Check "and drawn: the picture is green" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        # Deleted, then made again half a second later
        rm "$WORK/set/renderfs.fx"
        sleep 0.5
        cp "$WORK/renderfs.first" "$WORK/set/renderfs.fx"
        Check "deleted then made 0.5 s later: one build, ok" WaitLine 300 '^build 3: ok: '
        Check "the missing file was never built" [ "$(LineCount 'missing|^build 4')" = 0 ]
        # Truncated, then written two seconds later: built or not between, the good build stays drawn
        : > "$WORK/set/renderfs.fx"
        sleep 2
        GreenFragment
        Check "truncated then written 2 s later: the whole file built" WaitLine 300 '^build [45]: ok: '
        Check "no build drew the empty file" [ "$(LineCount '^build [0-9]+: drawn with')" = 0 ]
        Check "a build of the empty file kept build 3" \
            [ "$(LineCount '^build 4: ')" = "$(LineCount '^build 4: (ok: |[0-9]+ errors?(, [0-9]+ warnings?)?, last good build 3 still drawn: renderfs\.fx is empty)')" ]
        Check "green again" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        builds="$(LineCount '^build [0-9]+: ')"
        # A touch of every file
        local saves
        saves="$(LineCount '^saved: ')"
        touch "$WORK"/set/*.fx
        FramesPresented 10
        Check "a touch is no save" [ "$(LineCount '^saved: ')" = "$saves" ]
        Check "and builds nothing" [ "$(LineCount '^build [0-9]+: ')" = "$builds" ]
        # Two files 0.2 s apart
        echo "// a second look" >> "$WORK/set/rendervs.fx"
        sleep 0.2
        echo "// a second look" >> "$WORK/set/renderfs.fx"
        Check "two files saved 0.2 s apart: one build" WaitLine 300 "^build $((builds + 1)): ok: "
        Out | grep -aE '^saved: ' | tail -n +$((saves + 1)) > "$WORK/saved.txt"
        cat "$WORK/saved.txt"
        Check "saved: names rendervs.fx" grep -q 'rendervs\.fx' "$WORK/saved.txt"
        Check "and renderfs.fx" grep -q 'renderfs\.fx' "$WORK/saved.txt"
        FramesPresented 6
        Check "and no second build" [ "$(LineCount "^build $((builds + 2))")" = 0 ]
        ;;
    lost-stage)
        StartOnSet
        rm "$WORK/set/renderfs.fx"
        Check "a draw file gone is seen" WaitLine 120 '^saved: renderfs\.fx$'
        Check "it is reported as the checker would" WaitLine 300 'renderfs\.fx: error: missing: no file at '
        Check "and the last good build kept, saying why" \
            WaitLine 60 '^build 2: 1 error, last good build 1 still drawn: renderfs\.fx is missing \(F5 builds the set as it is\)$'
        Check "the particles are still drawn" ShowsParticles "$WINDOW" "$WORK/kept.png"
        Check "and go on" FramesKeepComing "$WINDOW"
        Check "the title says which build is drawn" WaitFor 60 eval '[[ "$(Title)" == *"build 2 failed, build 1 drawn"* ]]'
        cp "$DATA_DIR/renderfs.fx" "$WORK/set/renderfs.fx"
        Check "back: ok" WaitLine 300 '^build 3: ok: '
        : > "$WORK/set/rendergs.fx"
        Check "a geometry file emptied keeps build 3" \
            WaitLine 300 '^build 4: 0 errors, [0-9]+ warnings?, last good build 3 still drawn: rendergs\.fx is empty \(F5 builds the set as it is\)$'
        Check "the window has the focus" Focus
        Key F5
        Check "F5 builds it as it is" WaitLine 300 '^build 5: (ok|drawn with)'
        ;;
    same-size)
        # Saves the file times cannot tell apart (Wine's are coarse): each given the size and time of the last
        StartOnSet
        touch -r "$WORK/set/tfvs.fx" "$WORK/stamp"
        sed -i '73s/    if (clock/    iF (clock/' "$WORK/set/tfvs.fx"
        touch -r "$WORK/stamp" "$WORK/set/tfvs.fx"
        Check "a save of the same size and time is seen" WaitLine 300 '^saved: tfvs\.fx$'
        Check "and built" WaitLine 300 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        sed -i '73s/    iF (clock/    if (clock/' "$WORK/set/tfvs.fx"
        touch -r "$WORK/stamp" "$WORK/set/tfvs.fx"
        Check "the mend, the same size and time again, is built" WaitLine 300 '^build 3: ok: '
        # A storm of such saves, each one a new count in the last line
        echo "// 00000" >> "$WORK/set/tfvs.fx"
        touch -r "$WORK/stamp" "$WORK/set/tfvs.fx"
        Check "a line added for the count is built" WaitLine 300 '^build 4: ok: '
        (n=0; while :; do
            n=$((n + 1))
            sed -i '$s|.*|// '"$(printf %05d $((n % 100000)))"'|' "$WORK/set/tfvs.fx"
            touch -r "$WORK/stamp" "$WORK/set/tfvs.fx"
            date +%s.%N >> "$WORK/writes.txt"
            sleep 0.05
        done) &
        local writer=$!
        Started "$writer"
        Check "a storm of them is said to keep changing" WaitLine 300 '^tfvs\.fx keeps changing: the build waits'
        # A writer the machine held up past the settling time (0.3 s) has let the file
        # stand still, and a build then is right: only a storm kept up must not build
        local stalled
        stalled="$(awk 'NR > 1 && $1 - last > 0.3 { print $1 - last; exit } { last = $1 }' "$WORK/writes.txt")"
        if [ -z "$stalled" ]; then
            Check "and not built meanwhile" [ "$(LineCount '^build 5')" = 0 ]
        else
            echo "NOTE: the writer stood still for ${stalled} s, past the settling time, so a build may come"
        fi
        kill "$writer"
        wait "$writer" 2> /dev/null
        echo "// the storm is over" >> "$WORK/set/tfvs.fx"
        Check "once it stands still, one build" WaitLine 300 '^build 5: ok: '
        ;;
    folder-life)
        # The set's folder deleted and made again, then renamed away and back
        StartOnSet
        rm -rf "$WORK/set"
        Check "the folder gone is said" WaitLine 300 '^zuna-live: the folder .*set is gone; nothing is built until it is back$'
        FramesPresented 6
        Check "once" [ "$(LineCount 'is gone')" = 1 ]
        Check "with no line for each file" [ "$(LineCount 'missing|error')" = 0 ]
        mkdir -p "$WORK/set"
        cp "$DATA_DIR"/*.fx "$WORK/set/"
        GreenFragment
        Check "made again: it is back" WaitLine 300 '^zuna-live: the folder .*set is back$'
        Check "and its files built" WaitLine 300 '^build 2: ok: '
        Check "and drawn: the picture is green" WaitFor 120 ShowsOnlyGreen "$WINDOW" "$WORK/green.png"
        mv "$WORK/set" "$WORK/set.away"
        Check "renamed away: gone" WaitLine 300 '^zuna-live: the folder .*set is gone; nothing is built until it is back$'
        Check "the window has the focus" Focus
        Key F5
        Check "F5 builds nothing while it is gone" WaitLine 120 '^F5: the folder is gone, so nothing is built$'
        mv "$WORK/set.away" "$WORK/set"
        Check "renamed back: back" WaitFor 300 eval '[ "$(LineCount "set is back")" = 2 ]'
        Key F5
        Check "F5 reads every file there" WaitLine 300 '^build 3: ok: '
        Check "no file was ever called missing" [ "$(LineCount 'missing|error')" = 0 ]
        ;;
    slow-frame)
        # A frame of some seconds that returns: past the first limit, far below the second
        export ZUNA_LIVE_WATCHDOG_SECONDS=3 ZUNA_LIVE_HANG_SECONDS=300
        StartOnSet
        SlowUpdate 3000
        Check "its first frame throws the build away as too slow, with its time and pass" \
            WaitLine 400 '^build 2: thrown away as too slow: frame [0-9]+ took [0-9.]+ s in the update \(tfvs\.fx\), past the limit of 3\.0 s; last good build 1 drawn again$'
        # The build ran its programs once, so its first frame has no compile to let off:
        # the one frame said slow is the one that throws it away
        local said thrown
        said="$(tr -d '\r' < "$WORK/err.txt" | sed -nE 's/^zuna-live: frame ([0-9]+) of build 2 has been in .*/\1/p' | tr '\n' ' ')"
        thrown="$(Out | sed -nE 's/^build 2: thrown away as too slow: frame ([0-9]+) .*/\1/p')"
        Check "the frame thrown away is the first said slow, and the only one (said: $said; thrown: $thrown)" \
            [ "$said" = "$thrown " ]
        # 3,000 steps take 10 s to 20 s a frame here: the time given is the frame's, not
        # the limit's with the watchdog's wait in it taken for a stop
        local took
        took="$(Out | sed -nE 's/^build 2: thrown away as too slow: frame [0-9]+ took ([0-9]+)\.[0-9] s .*/\1/p')"
        Check "the time it took is the frame's whole time (${took:-no} s), twice the limit or more" Above "${took:-0}" 5
        Check "the slow frame was said at the first limit" \
            grep -qE '^zuna-live: frame [0-9]+ of build 2 has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the first limit of 3\.0 s; at 300\.0 s zuna-live ends[[:space:]]*$' "$WORK/err.txt"
        Check "and never taken for a loop" [ "$(grep -c 'look for a loop' "$WORK/err.txt")" = 0 ]
        Check "the last good programs run on" FramesKeepComing "$WINDOW"
        Check "drawing the particles" ShowsParticles "$WINDOW" "$WORK/kept.png"
        Check "the title says which build is drawn" WaitFor 60 eval '[[ "$(Title)" == *"build 2 failed, build 1 drawn"* ]]'
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        ;;
    long-first-draw)
        # A valid set whose very first frame is long: Esc in it quits with status 0
        export ZUNA_LIVE_WATCHDOG_SECONDS=3 ZUNA_LIVE_HANG_SECONDS=300
        mkdir -p "$WORK/$SET_NAME"
        cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
        SlowUpdate 60000
        StartLive "$SET_NAME"
        local first_seen pressed_at end_seen first after
        first_seen="$(SeenAt 300 'past the first limit' "$WORK/err.txt")"
        Check "the first frame is past the first limit" \
            grep -qE '^zuna-live: frame 1 of build 1 has been in the update \(tfvs\.fx\) for [0-9.]+ s, past the first limit of 3\.0 s; at 300\.0 s' "$WORK/err.txt"
        WINDOW="$(xdotool search --name '^ZUNA$' 2> /dev/null | head -n 1)"
        Check "the window is there" [ -n "$WINDOW" ]
        Check "and takes the focus" Focus
        # Held: the frame's thread never looks, and the watchdog's sees what is down as it looks
        pressed_at="$(date +%s.%N)"
        xdotool keydown Escape
        end_seen="$(ExitSeenAt 120)"
        Check "Esc during the first draw ends it" Exited
        xdotool keyup Escape
        Check "with status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
        Check "saying so" HasLine '^Esc: quit while frame 1 was in the update \(tfvs\.fx\) after [0-9.]+ s$'
        Check "not taken for a loop" [ "$(grep -c 'look for a loop' "$WORK/err.txt")" = 0 ]
        # The frame's own time: past the first limit's by what the test waited before the
        # key, and by no more than it saw go by until the end
        first="$(StatedSeconds 'past the first limit' "$WORK/err.txt")"
        after="$(StatedSeconds '^Esc: quit while' "$WORK/out.txt")"
        Check "Esc's line states the frame's time: ${after:-none} s, from ${first:-none} s at the first limit" \
            Within "$(awk -v f="$first" -v a="$first_seen" -v p="$pressed_at" 'BEGIN { print f + p - a - 0.1 }')" "$after" \
            "$(awk -v f="$first" -v a="$first_seen" -v e="$end_seen" 'BEGIN { print f + e - a + 0.5 }')"
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        return
        ;;
    *)
        echo "FAIL: no row $1"
        FAILED=$((FAILED + 1))
        return
        ;;
    esac
    Check "still running" StillRunning
    EndWithEsc
}

# Each row on an X server of its own; under Wine the rows share one prefix
AtExit Finish
if [ "$KIND" = wine ]; then
    StartTestXvfb
    WinePrefix "live-$1"
    EndStarted
fi
for row in "$@"; do
    echo "=== $row ($KIND)"
    StartTestXvfb
    [ "$KIND" = wine ] && StartedPrefix "$WINEPREFIX"
    WORK="$WORK_DIR/live-$row-$KIND"
    rm -rf "$WORK"
    mkdir -p "$WORK"
    Row "$row"
    EndStarted
done
