#!/bin/bash
# tools/run without a display, the way someone tries the program first:
#   run_test.sh screenshot   the real program: its first lines, then the screenshot, no X server noise
#   run_test.sh no_build     a stand-in that never builds: a clear line, exit 1, nothing left running
#   run_test.sh early_exit   a stand-in that ends before its first build: its lines, a clear line, exit 1
#   run_test.sh killed       tools/run ended by TERM and by INT while it waits: nothing left running
#   run_test.sh side_by_side two runs at once, of stand-ins that talk over each other: each shows its own lines
# The stand-in cases run tools/run in a scratch tree of its own whose build/native/zuna is
# a script, so that what tools/run does when the program misbehaves can be seen.
# Needs ROOT_DIR in the environment (ctest sets it).
set -uo pipefail

CASE="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
KIND=native
source "$HERE/../support/e2e_lib.sh"

SCRATCH="$(mktemp -d)"
RUN_PID=""

# Ends what a failing tools/run may have left, so the test itself leaves nothing
CleanUp()
{
    local pid start name
    [ -z "$RUN_PID" ] || kill "$RUN_PID" 2> /dev/null
    if [ -f "$SCRATCH/seen" ]; then
        while read -r pid start name; do
            Running "$pid" "$start" && kill "$pid" 2> /dev/null
        done < "$SCRATCH/seen"
    fi
    rm -rf "$SCRATCH"
}
AtExit CleanUp

# StandInTree: a tree with the real tools/run, install-deps, lib.sh, xvfb.sh and glslang.sh and, as
# its zuna, a script that writes the process ids of itself and its siblings (all that
# tools/run started and is still running) to record, and adds them to seen, then
# does what STAND_IN says
StandInTree()
{
    TREE="$SCRATCH/tree"
    mkdir -p "$TREE/tools" "$TREE/data" "$TREE/build/native"
    local tool
    for tool in run install-deps lib.sh xvfb.sh glslang.sh; do
        ln -s "$ROOT_DIR/tools/$tool" "$TREE/tools/$tool"
    done
    cat > "$TREE/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.13)
project(stand_in NONE)
add_custom_target(zuna)
EOF
    cat > "$TREE/build/native/zuna" << EOF
#!/bin/bash
source "$TREE/tools/lib.sh"
for pid in \$(ps -o pid= --ppid "\$PPID"); do
    StatOf "\$pid" && echo "\$pid \$STAT_START \$STAT_NAME"
done > "$SCRATCH/record.part"
cat "$SCRATCH/record.part" >> "$SCRATCH/seen"
mv "$SCRATCH/record.part" "$SCRATCH/record"
case "\$STAND_IN" in
hang) exec sleep 100000 ;;
exit) echo "Cant Open Window -> CreateWindowExA gave no window"; exit 1 ;;
# A build, then a last line once the other run's stand-in has started too
talk:*)
    name="\${STAND_IN#talk:}"
    echo "DEBUG render_prog=1"
    echo "run \$name first"
    touch "$SCRATCH/started-\$name"
    while [ "\$(ls "$SCRATCH" | grep -c '^started-')" -lt 2 ]; do sleep 0.1; done
    echo "run \$name last"
    ;;
esac
EOF
    chmod +x "$TREE/build/native/zuna"
}

Recorded()
{
    [ -s "$SCRATCH/record" ]
}

# StartedBoth: the record holds the X server and the stand-in, so that none left means something
StartedBoth()
{
    cat "$SCRATCH/record"
    awk '$3 == "Xvfb" { x = 1 } $3 == "zuna" { z = 1 } END { exit !(x && z) }' "$SCRATCH/record"
}

# Lacks TEXT FILE...: none of the files holds the text
Lacks()
{
    local text="$1"
    shift
    ! grep -qF -- "$text" "$@"
}

# Increasing A B ...: each number is greater than the one before
Increasing()
{
    [ $# -ge 2 ] && awk 'BEGIN { for (i = 2; i < ARGC; i++) if (!(ARGV[i] + 0 > ARGV[i - 1] + 0)) exit 1 }' "$@"
}

# NoneLeft: none of the recorded processes runs any more (a zombie has ended)
NoneLeft()
{
    local pid start name
    while read -r pid start name; do
        if Running "$pid" "$start"; then
            echo "still running: $(ps -o pid=,args= -p "$pid")"
            return 1
        fi
    done < "$SCRATCH/record"
}

case "$CASE" in
screenshot)
    SHOT="$ROOT_DIR/build/screenshot.png"
    rm -f "$SHOT"
    env -u DISPLAY ZUNA_RUN_SECONDS=1 "$ROOT_DIR/tools/run" > "$SCRATCH/out" 2> "$SCRATCH/err"
    STATUS=$?
    cat "$SCRATCH/out" "$SCRATCH/err"
    Check "tools/run exits 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
    Check "no X server noise" Lacks "XGetInputFocus" "$SCRATCH/out" "$SCRATCH/err"
    Check "nothing on standard error" [ ! -s "$SCRATCH/err" ]
    BUILT="$(grep -n "^DEBUG render_prog=" "$SCRATCH/out" | cut -d: -f1)"
    SAVED="$(grep -n "^Screenshot saved to build/screenshot.png$" "$SCRATCH/out" | cut -d: -f1)"
    ENDED="$(grep -n "^zuna exited with status 0$" "$SCRATCH/out" | cut -d: -f1)"
    Check "one build, one screenshot, one exit status" [ "$(echo $BUILT $SAVED $ENDED | wc -w)" -eq 3 ]
    Check "the program's first lines come before the screenshot, the exit status last" \
        Increasing "${BUILT:-0}" "${SAVED:-0}" "${ENDED:-0}" "$(($(wc -l < "$SCRATCH/out") + 1))"
    Check "the screenshot is the 1280 x 720 window" [ "$(identify -format '%w %h' "$SHOT" 2> /dev/null)" = "1280 720" ]
    ;;

no_build)
    StandInTree
    env -u DISPLAY STAND_IN=hang ZUNA_BUILD_WAIT_SECONDS=5 "$TREE/tools/run" > "$SCRATCH/out" 2> "$SCRATCH/err"
    STATUS=$?
    cat "$SCRATCH/out" "$SCRATCH/err"
    Check "tools/run exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "it says no build came" grep -qx "tools/run: zuna printed no build in 5 s" "$SCRATCH/err"
    Check "no screenshot is claimed" Lacks "Screenshot" "$SCRATCH/out"
    Check "the stand-in ran beside the X server" StartedBoth
    Check "nothing it started is left" NoneLeft
    ;;

early_exit)
    StandInTree
    env -u DISPLAY STAND_IN=exit "$TREE/tools/run" > "$SCRATCH/out" 2> "$SCRATCH/err"
    STATUS=$?
    cat "$SCRATCH/out" "$SCRATCH/err"
    Check "tools/run exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "the program's line is shown" grep -qx "Cant Open Window -> CreateWindowExA gave no window" "$SCRATCH/out"
    Check "it says the program ended before building" \
        grep -qx "tools/run: zuna exited with status 1 before its first build" "$SCRATCH/err"
    Check "the stand-in ran beside the X server" StartedBoth
    Check "nothing it started is left" NoneLeft
    ;;

killed)
    StandInTree
    for signal in TERM INT; do
        rm -f "$SCRATCH/record"
        # Job control, so that the background tools/run does not ignore INT as a plain job would
        set -m
        env -u DISPLAY STAND_IN=hang "$TREE/tools/run" > "$SCRATCH/out" 2> "$SCRATCH/err" &
        RUN_PID=$!
        set +m
        Check "[$signal] the stand-in runs" WaitFor 120 Recorded
        Check "[$signal] beside the X server" StartedBoth
        kill -s "$signal" "$RUN_PID"
        wait "$RUN_PID"
        STATUS=$?
        RUN_PID=""
        Check "[$signal] tools/run ends with 128 + the signal's number (got $STATUS)" \
            [ "$STATUS" -eq $((128 + $(kill -l "$signal"))) ]
        Check "[$signal] nothing it started is left" NoneLeft
    done
    ;;

side_by_side)
    StandInTree
    for name in a b; do
        env -u DISPLAY STAND_IN="talk:$name" ZUNA_RUN_SECONDS=2 "$TREE/tools/run" > "$SCRATCH/out-$name" 2>&1 &
        eval "RUN_$name=\$!"
    done
    wait "$RUN_a"
    wait "$RUN_b"
    for name in a b; do
        other=b
        [ "$name" = b ] && other=a
        echo "--- run $name:"
        cat "$SCRATCH/out-$name"
        Check "[$name] its stand-in's first line" grep -qx "run $name first" "$SCRATCH/out-$name"
        Check "[$name] its stand-in's last line" grep -qx "run $name last" "$SCRATCH/out-$name"
        Check "[$name] none of the other run's" Lacks "run $other" "$SCRATCH/out-$name"
    done
    Check "no output file is left in the tree" [ -z "$(ls "$TREE/build" | grep -v '^native$')" ]
    ;;

*)
    echo "unknown case $CASE"
    exit 2
    ;;
esac

Finish
