#!/bin/bash
# zuna-live end to end when the session is paused from outside or given what it
# must refuse, on an X server of its own, one behaviour a row:
#   live_reliability_test.sh native PATH_TO_zuna-live ROW...
#   live_reliability_test.sh wine PATH_TO_zuna-live.exe ROW...
#   live_reliability_test.sh --rows                      the rows' names
# Needs COUNT_PRESENTS, COUNT_FRAMES, DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

ROWS=(stopped bad-limits escaped nan-streams too-large pictures slow-build slow-build-esc memory-blow-up history-fits
    history-refused history-driver-short)
if [ "${1:-}" = --rows ]; then
    echo "${ROWS[@]}"
    exit 0
fi
KIND="$1"
PROGRAM="$2"
shift 2
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"
export MESA_SHADER_CACHE_DISABLE=true
source "$HERE/live_lib.sh"

# The program run once with one variable set: its status, and what it printed; one
# that took the value and runs on is ended, since nothing would end it
RunWith()
{
    if [ "$KIND" = wine ]; then
        (cd "$WORK" && env "$1=$2" timeout 120 wine "$PROGRAM" set > limit.out 2> limit.err)
    else
        (cd "$WORK" && env "$1=$2" timeout 120 "$PROGRAM" set > limit.out 2> limit.err)
    fi
}

# RunArgs VARIABLE VALUE ARGS...: the same, with the arguments after the set's folder
RunArgs()
{
    local variable="$1" value="$2"
    shift 2
    if [ "$KIND" = wine ]; then
        (cd "$WORK" && env "$variable=$value" timeout 120 wine "$PROGRAM" set "$@" > limit.out 2> limit.err)
    else
        (cd "$WORK" && env "$variable=$value" timeout 120 "$PROGRAM" set "$@" > limit.out 2> limit.err)
    fi
}

# Paused with Space, and going back from the frame paused at: one step, then the seed
PauseAndGoBack()
{
    Check "the window has the focus" Focus
    Key space
    Check "paused" WaitLine 60 '^Space: paused at frame'
    local paused
    paused="$(Out | grep -aE '^Space: paused at frame' | tail -n 1 | sed -E 's/^Space: paused at frame ([0-9]+).*/\1/')"
    echo "paused at frame ${paused:-?}"
    Check "past frame 30" [ "${paused:-0}" -ge 30 ]
    Key Left
    Check "Left goes one frame back" WaitLine 120 "^Left: frame $((paused - 1)) made by build 1, paused; "
    Key Home
    Check "Home goes back to the seed" WaitLine 120 '^Home: frame 0, the seed, paused$'
}

# NoRawBytes FILE: no ESC and no byte 0xFF in it
NoRawBytes()
{
    ! LC_ALL=C grep -q $'[\x1b\xff]' "$1"
}

Below()
{
    [ -n "$1" ] && [ "$1" -lt "$2" ]
}

# The update with a macro that doubles forty times: its compile takes memory and
# time without end
SaveBlowUp()
{
    local i
    cp "$DATA_DIR/tfvs.fx" "$WORK/blow_up.fx"
    sed -i '1a #define A0 1.0' "$WORK/blow_up.fx"
    for i in $(seq 1 40); do
        sed -i "$((i + 1))a #define A$i (A$((i - 1)) + A$((i - 1)))" "$WORK/blow_up.fx"
    done
    sed -i 's/^void main()$/float Blown() { return A40; }\nvoid main()/' "$WORK/blow_up.fx"
    SaveAs tfvs.fx < "$WORK/blow_up.fx"
}

Row()
{
    case "$1" in
    stopped)
        # Stopped (as by Ctrl+Z) for longer than both of the watchdog's limits, then
        # continued: neither the frame it fell in nor the watchdog counts it
        export ZUNA_LIVE_WATCHDOG_SECONDS=2 ZUNA_LIVE_HANG_SECONDS=4
        StartOnSet
        FramesPresented 2
        kill -STOP "$PID"
        # NOTE: the stop must outlast the limits: this wait is the case itself
        sleep 6
        kill -CONT "$PID"
        Check "frames come again after the stop" FramesKeepComing "$WINDOW"
        Check "the stop is no frame that does not end" [ "$(grep -c 'look for a loop' "$WORK/err.txt")" = 0 ]
        Check "nor a slow one" [ "$(grep -c 'past the first limit' "$WORK/err.txt")" = 0 ]
        Check "nor a build too slow" [ "$(grep -c 'thrown away as too slow' "$WORK/out.txt")" = 0 ]
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        ;;
    bad-limits)
        mkdir -p "$WORK/set"
        cp "$DATA_DIR"/*.fx "$WORK/set/"
        local variable value status range least row why
        for variable in ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_TIME_LIMIT ZUNA_MEMORY_LIMIT; do
            least=0.1
            range="give seconds from 0.1 to 1000000, in tenths at the finest"
            if [ "$variable" = ZUNA_MEMORY_LIMIT ]; then
                least=1
                range="give MiB from 1 to 1000000, whole"
            fi
            # value | why it is no limit
            for row in "abc|is not written in digits" "-5|has a sign" "0|is less than $least" "|is empty" \
                "99999999999999999999|is more than 1000000" " 5|has a space" "0x10|is hexadecimal" "1e3|has an exponent"; do
                value="${row%%|*}"
                why="${row#*|}"
                RunWith "$variable" "$value"
                status=$?
                Check "$variable='$value' exits 2 ($status)" [ "$status" = 2 ]
                Check "$variable='$value' is one line naming it, why and the range" [ "$(tr -d '\r' < "$WORK/limit.err")" = \
                    "zuna-live: $variable='$value' is no limit: it $why; $range" ]
                Check "$variable='$value': nothing else, no window" [ ! -s "$WORK/limit.out" ]
            done
        done
        return
        ;;
    escaped)
        StartOnSet
        printf '#version 330\n#error \033[31mred\033[0m \377\376 end\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n' |
            SaveAs renderfs.fx
        Check "the #error is reported on its line" WaitLine 300 'renderfs\.fx:2:[0-9]+: error: .*#error'
        Check "its escape sequence shown, not sent" HasLine 'error \\x1B\[31mred\\x1B\[0m \\xFF\\xFE end'
        Check "no raw escape or stray byte reaches the terminal" NoRawBytes "$WORK/out.txt"
        Check "the last good build kept" WaitLine 60 '^build 2: [0-9]+ errors?, last good build 1 still drawn$'
        ;;
    nan-streams)
        StartOnSet
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    nextpos.x = sqrt(-1.0 - brightness);\n    nextacc.y = sqrt(-1.0 - brightness);|' \
            "$WORK/set/tfvs.fx"
        # Every particle of both looked at within a round of the state's slices
        # Each on the line that writes its stream last
        local stream line
        for stream in nextpos:105 nextacc:106; do
            line="${stream#*:}"
            stream="${stream%:*}"
            Check "$stream is named, in every particle, on line $line" \
                WaitLine 300 "^set[/\\\\]tfvs\\.fx:$line:5: error: $stream holds NaN or infinity: made at frame [0-9]+ in 1,048,576 particles, 1,048,576 at frame "
        done
        Check "each with the particles' hint: made by build 2" [ "$(LineCount '^the particles carry it; R restarts from the seed$')" = 2 ]
        Check "and the build not said to be ok" WaitLine 120 '^build 2: drawn with [0-9]+ errors'
        ;;
    too-large)
        StartOnSet
        # 3 GiB of NULs, taking no disk, reached through a link as a save by link would
        truncate -s 3G "$WORK/huge.fx"
        ln -sfn ../huge.fx "$WORK/set/renderfs.fx.new"
        mv -T "$WORK/set/renderfs.fx.new" "$WORK/set/renderfs.fx"
        Check "refused before it is read, with its size" \
            WaitLine 300 'renderfs\.fx: error: too large for a shader file: .* holds 3,221,225,472 bytes, and the companions read none over 67,108,864'
        Check "and its build made without it" WaitLine 60 '^build 2: '
        local resident
        resident="$(ResidentKib)"
        echo "resident memory after it: ${resident:-?} KiB"
        Check "its text never held: under 2 GiB resident" Below "$resident" 2097152
        rm "$WORK/set/renderfs.fx"
        cp "$DATA_DIR/renderfs.fx" "$WORK/set/renderfs.fx"
        Check "the file back: ok again" WaitLine 300 '^build 3: ok: '
        ;;
    pictures)
        StartOnSet
        Check "the window has the focus" Focus
        Key space
        Check "paused" WaitLine 60 '^Space: paused at frame'
        Check "a picture" SavePicture
        local first="$PICTURE"
        Check "a second picture of the same frame" SavePicture
        echo "pictures: $(basename "$first") and $(basename "$PICTURE")"
        Check "written to a name of its own" [ "$first" != "$PICTURE" ]
        Check "the first is still there" [ -f "$first" ]
        Check "and is the same picture" Same "$first" "$PICTURE"
        ;;
    slow-build)
        # A valid set whose build is far past both limits (the chain's time is in the
        # link and in the driver's compile at the update's first run, which the build
        # makes): said once, naming the build and what the driver does, and waited
        # for. Paused, so that the chain's own slow frames (12 s for 20,000 here) are
        # no part of the row. A chain, not a blow-up: no memory limit stops it first
        export ZUNA_LIVE_WATCHDOG_SECONDS=2 ZUNA_LIVE_HANG_SECONDS=4
        StartOnSet
        Check "the window has the focus" Focus
        Key space
        Check "paused" WaitLine 60 '^Space: paused at frame'
        # 30 s to build here, 100,000 statements seven minutes
        ChainedUpdate 30000 < "$DATA_DIR/tfvs.fx" | SaveAs tfvs.fx
        Check "the build past both limits gets its line" WaitLine 900 '^build 2: ok: .*; update paused, draw '
        Check "said at the first limit, naming build 2 and what the driver does" grep -qE \
            '^zuna-live: build 2 has been in a build \(the compile and link of the four files\) for [0-9.]+ s, (compiling tfvs\.fx|linking ctrl_prog \(tfvs\.fx\)|running ctrl_prog \(tfvs\.fx\) on one particle, where the driver finishes compiling it), past the limit of 2\.0 s; a valid set.s build ends, so zuna-live waits for it, and Esc quits meanwhile' \
            "$WORK/err.txt"
        Check "once" [ "$(grep -c 'has been in a build' "$WORK/err.txt")" = 1 ]
        Check "frames come after it" FramesPresented 3
        Check "never taken for a loop" [ "$(grep -c 'look for a loop' "$WORK/err.txt")" = 0 ]
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        ;;
    slow-build-esc)
        # Esc with the window's focus during a long build quits at once with status 0
        export ZUNA_LIVE_WATCHDOG_SECONDS=2 ZUNA_LIVE_HANG_SECONDS=4
        StartOnSet
        Check "the window has the focus" Focus
        ChainedUpdate 100000 < "$DATA_DIR/tfvs.fx" | SaveAs tfvs.fx
        Check "the build is past the limit" WaitFor 300 grep -q '^zuna-live: build 2 has been in a build' "$WORK/err.txt"
        # Held: the build's thread never looks, and the watchdog's sees what is down as it looks
        xdotool keydown Escape
        Check "Esc during the build ends it" WaitFor 120 Exited
        xdotool keyup Escape
        Check "with status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
        Check "saying so" HasLine '^Esc: quit while build 2 was in a build \(the compile and link of the four files\) after [0-9.]+ s$'
        Check "before its build line" [ "$(LineCount '^build 2: ')" = 0 ]
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_LIVE_HANG_SECONDS
        return
        ;;
    memory-blow-up)
        # A compile past the memory limit is one line naming the file, never a crash
        export ZUNA_LIVE_WATCHDOG_SECONDS=600 ZUNA_MEMORY_LIMIT=1536
        StartOnSet
        SaveBlowUp
        Check "the blow-up ends the program" WaitFor 600 Exited
        Check "with status 1 ($(ExitStatus))" [ "$(ExitStatus)" = 1 ]
        Check "and one line naming the file being compiled" \
            [ "$(tr -d '\r' < "$WORK/err.txt")" = "zuna-live: the driver took more than 1536 MiB while compiling tfvs.fx" ]
        unset ZUNA_LIVE_WATCHDOG_SECONDS ZUNA_MEMORY_LIMIT
        return
        ;;
    history-fits)
        # A limit the default history and zuna-live cannot both fit under: the
        # history is made to fit, said once, and the session runs on, never ended by the limit
        export ZUNA_MEMORY_LIMIT=1000
        StartOnSet
        Check "the history made to fit, said once" [ "$(LineCount '^history: ')" = 1 ]
        Check "in what it keeps and why" HasLine '^history: [0-9]+ states? \([0-9]+ MiB\) kept to go back, not the 1,024 MiB default: the memory limit is 1000 MiB \(ZUNA_MEMORY_LIMIT\) and zuna-live takes about [0-9,]+ MiB besides; --history sets it$'
        Check "30 frames drawn" FramesPresented 30
        PauseAndGoBack
        Check "never past the limit" [ "$(grep -c 'took more than' "$WORK/err.txt")" = 0 ]
        Check "no line of zuna-live's on standard error" [ "$(grep -c 'zuna-live' "$WORK/err.txt")" = 0 ]
        Check "the build is not blamed" [ "$(LineCount 'error|warning|thrown away')" = 0 ]
        unset ZUNA_MEMORY_LIMIT
        ;;
    history-refused)
        # A budget given that cannot fit, refused before any window
        mkdir -p "$WORK/set"
        cp "$DATA_DIR"/*.fx "$WORK/set/"
        local status besides='and zuna-live takes about [0-9,]+ MiB besides the states, so'
        RunArgs ZUNA_LIVE_WATCHDOG_SECONDS 10 --history 10000000
        status=$?
        Check "--history 10000000 exits 2 ($status)" [ "$status" = 2 ]
        Check "in one line, with what fits" [ "$(tr -d '\r' < "$WORK/limit.err" | grep -cE "^zuna-live: --history 10000000 does not fit: (the memory limit is 4096 MiB \(ZUNA_MEMORY_LIMIT\)|the machine has [0-9,]+ MiB available) $besides [0-9]+ states \([0-9,]+ MiB\) fit: give --history [0-9]+ or less$")" = 1 ]
        Check "nothing else" [ "$(wc -l < "$WORK/limit.err")" = 1 ]
        Check "no window, no output" [ ! -s "$WORK/limit.out" ]
        RunArgs ZUNA_MEMORY_LIMIT 1000 --history 480
        status=$?
        Check "--history 480 under a limit of 1000 MiB exits 2 ($status)" [ "$status" = 2 ]
        Check "naming the limit" [ "$(tr -d '\r' < "$WORK/limit.err")" = \
            "zuna-live: --history 480 does not fit: the memory limit is 1000 MiB (ZUNA_MEMORY_LIMIT) and zuna-live takes about 800 MiB besides the states, so 4 states (192 MiB) fit: give --history 192 or less" ]
        Check "no window, no output" [ ! -s "$WORK/limit.out" ]
        return
        ;;
    history-driver-short)
        # The driver with no memory for a state (the address space limited to what
        # zuna-live takes without one and three and a half states more): the history
        # gives way, and the set's frames go on. Natively: Wine reserves far more
        # address space than it uses
        mkdir -p "$WORK/set"
        cp "$DATA_DIR"/*.fx "$WORK/set/"
        StartLive set --history 0
        Check "without states, the first build is ok" WaitLine 300 '^build 1: ok: '
        Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
        WINDOW="$(LiveWindow)"
        Check "frames drawn" FramesPresented 5
        local without_kib
        without_kib="$(awk '/^VmSize:/ { print $2 }' "/proc/$PID/status")"
        echo "address space without states: ${without_kib:-?} KiB"
        EndWithEsc
        printf '#!/bin/bash\nulimit -v %s\nexec "%s" "$@"\n' "$((without_kib + 7 * 48 * 1024 / 2))" "$PROGRAM" > "$WORK/limited"
        chmod +x "$WORK/limited"
        local program="$PROGRAM"
        PROGRAM="$WORK/limited"
        StartOnSet
        PROGRAM="$program"
        Check "the history gives way, said once" WaitLine 120 '^history: the driver had no memory for another state, so the history gives way: [1-4] states? \([0-9]+ MiB\) from now on, not 21; going back still reaches the seed, from states further apart$'
        Check "30 frames drawn" FramesPresented 30
        PauseAndGoBack
        Check "said once" [ "$(LineCount '^history: ')" = 1 ]
        Check "no line of zuna-live's on standard error" [ "$(grep -c 'zuna-live' "$WORK/err.txt")" = 0 ]
        Check "the build is not blamed" [ "$(LineCount 'error|warning|thrown away')" = 0 ]
        # What the driver or the program said when the memory ran out, for a failure's reader
        [ -s "$WORK/err.txt" ] && { echo "--- standard error:"; head -n 20 "$WORK/err.txt"; }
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

AtExit Finish
if [ "$KIND" = wine ]; then
    StartTestXvfb
    WinePrefix "live-reliability-$1"
    EndStarted
fi
for row in "$@"; do
    echo "=== $row ($KIND)"
    StartTestXvfb
    [ "$KIND" = wine ] && StartedPrefix "$WINEPREFIX"
    WORK="$WORK_DIR/live-reliability-$row-$KIND"
    rm -rf "$WORK"
    mkdir -p "$WORK"
    Row "$row"
    EndStarted
done
