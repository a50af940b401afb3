# Shared steps of the end-to-end tests. Waits poll a condition with a generous
# limit; nothing here judges how fast the program is. Sourcing it first sets the
# trap of tools/lib.sh, which ends the program, the X servers and the Wine prefix's
# wineserver however the script ends; a script's own clean-up goes to AtExit.

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"

PASSED=0
FAILED=0
PID=""
EXIT_STATUS=""
XVFB_PID=""

Check()
{
    local what="$1"
    shift
    if "$@"; then
        echo "PASS: $what"
        PASSED=$((PASSED + 1))
    else
        echo "FAIL: $what"
        FAILED=$((FAILED + 1))
        if [ -n "${RUN_DIR:-}" ] && [ -f "$RUN_DIR/out.txt" ]; then
            echo "--- program output so far:"
            tail -n 20 "$RUN_DIR/out.txt"
            echo "---"
        fi
    fi
}

# WaitFor SECONDS COMMAND...: true as soon as the command is
WaitFor()
{
    local limit=$(($(date +%s) + $1))
    shift
    while ! "$@"; do
        if [ "$(date +%s)" -ge "$limit" ]; then
            return 1
        fi
        sleep 0.5
    done
}

StartTestXvfb()
{
    StartXvfb 1920x1080x24 || Fail "Xvfb did not start"
    echo "X server on $DISPLAY"
}

# WinePrefix NAME: a prefix of its own under WORK_DIR, so that tests may run side by
# side; removed as the script ends, since thirty of them at 700 MB each fill a disk.
# NAME is the test's own among those that share WORK_DIR: the end of one that shared
# its prefix would end the other's Wine processes (status 137) and remove the prefix.
WinePrefix()
{
    [ -n "$1" ] || Fail "WinePrefix needs a name of the test's own"
    StartedPath "$WORK_DIR/wineprefix$1"
    UseWinePrefix "$WORK_DIR/wineprefix$1" || Fail "the Wine prefix could not be set up"
}

# StartTest NAME: the X server, an empty work folder WORK for this kind of run
# and, under Wine, a prefix of its own
StartTest()
{
    StartTestXvfb
    WORK="$WORK_DIR/$1$KIND"
    rm -rf "$WORK"
    mkdir -p "$WORK"
    if [ "$KIND" = wine ]; then
        WinePrefix "$1"
    fi
}

StartProgram()
{
    RUN_DIR="$1"
    EXIT_STATUS=""
    ProgramCommand "$PROGRAM"
    (cd "$RUN_DIR" && exec "${COMMAND[@]}" > out.txt 2> err.txt) &
    PID=$!
    Started "$PID"
}

StillRunning()
{
    kill -0 "$PID" 2> /dev/null
}

Exited()
{
    ! kill -0 "$PID" 2> /dev/null
}

ExitStatus()
{
    if [ -z "$EXIT_STATUS" ]; then
        wait "$PID"
        EXIT_STATUS=$?
    fi
    echo "$EXIT_STATUS"
}

FindWindow()
{
    local id
    id="$(xdotool search --name '^ZUNA$' 2> /dev/null | head -n 1)"
    [ -n "$id" ] && echo "$id"
}

HasWindow()
{
    FindWindow > /dev/null
}

ClientGeometry()
{
    local info
    info="$(xwininfo -id "$1")"
    CLIENT_X="$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')"
    CLIENT_Y="$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')"
    CLIENT_W="$(echo "$info" | awk '/Width:/ {print $2}')"
    CLIENT_H="$(echo "$info" | awk '/Height:/ {print $2}')"
    echo "client area: ${CLIENT_W}x${CLIENT_H} at ($CLIENT_X, $CLIENT_Y)"
}

Builds()
{
    local count
    count="$(grep -c "^DEBUG render_prog=" "$RUN_DIR/out.txt" 2> /dev/null)"
    echo "${count:-0}"
}

BuildsAtLeast()
{
    [ "$(Builds)" -ge "$1" ]
}

# The first N builds printed exactly their five lines each, nothing else
CleanBuild()
{
    local expected=""
    local i
    for ((i = 0; i < $1; i++)); do
        expected+="DEBUG 00000083, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=00000000
DEBUG 00000097, glLinkProgram -> glGetError=00000000
DEBUG 00000097, glLinkProgram -> glGetError=00000000
DEBUG ctrl_prog=N
DEBUG render_prog=N
"
    done
    local actual
    # Windows' text mode ends each line with CR LF
    actual="$(head -n $((5 * $1)) "$RUN_DIR/out.txt" | tr -d '\r' | sed -E 's/^(DEBUG (ctrl|render)_prog)=[0-9]+$/\1=N/')
"
    [ "$actual" = "$expected" ]
}

Shot()
{
    import -window "$1" "$2" 2> /dev/null
}

Lit()
{
    LIT_SHARE="$(convert "$1" -colorspace Gray -threshold 3% -format "%[fx:mean]" info: 2> /dev/null)"
    COLOURS="$(convert "$1" -format "%k" info: 2> /dev/null)"
}

Above()
{
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

ShowsParticles()
{
    Shot "$1" "$2" || return 1
    Lit "$2"
    Above "$LIT_SHARE" 0.01
}

DiffersFrom()
{
    Shot "$1" "$3" || return 1
    local differing
    differing="$(compare -metric AE "$2" "$3" null: 2>&1 | awk '{print int($1)}')"
    [ "${differing:-0}" -gt 1000 ]
}

# Snapshot NAME ARGS...: runs PROGRAM here (zuna-snapshot), standard output to NAME.out; true on exit 0
Snapshot()
{
    local name="$1"
    shift
    "$PROGRAM" "$@" > "$name.out" 2> "$name.err"
}

# Differing A B: how many pixels of the two pictures differ, or "error" with the reason
Differing()
{
    local text status
    text="$(compare -metric AE "$1" "$2" null: 2>&1)"
    status=$?
    # compare exits 0 for the same pixels, 1 for different ones, 2 when it cannot compare
    if [ "$status" -gt 1 ]; then
        echo "error: $(head -n 1 <<< "$text")"
        return
    fi
    awk -v text="$text" 'BEGIN { print int(text) }'
}

# UnlinkedSets: broken/ and mismatched/ here, copies of data/ whose update program and whose
# draw program do not link
UnlinkedSets()
{
    mkdir -p broken mismatched
    cp "$DATA_DIR"/*.fx broken/
    cp "$DATA_DIR"/*.fx mismatched/
    echo "this is no GLSL" >> broken/tfvs.fx
    # The fragment stage takes as a vec4 the colour the geometry stage gives as a vec3
    sed -i 's/in vec3 g_colour;/in vec4 g_colour;/; s/vec4(g_colour, 1.0)/g_colour/' mismatched/renderfs.fx
    Check "data/renderfs.fx still has the line the mismatch changes" grep -q "in vec4 g_colour;" mismatched/renderfs.fx
}

# ChainedUpdate LINES < tfvs.fx: the update with LINES statements of one chain at the top
# of its main, its result kept; the driver's compiler recurses once a statement, and
# takes long (100,000: 30 s to minutes here) in no more memory than the text needs
ChainedUpdate()
{
    awk -v lines="$1" '
        { text[NR] = $0 }
        END {
            for (i = 1; i <= NR; i++) {
                if (i == NR && text[i] == "}")
                    print "    nextstate.z += k * 1e-30;"
                print text[i]
                if (text[i] == "{" && text[i - 1] == "void main()") {
                    print "float k = pos.x;"
                    for (n = 0; n < lines; n++)
                        print "k = k * 1.0000001 + 1e-7;"
                }
            }
        }'
}

# FramesPresented N: N more frames, whatever they show (a broken set may show a
# black or unmoving picture). Three after F5 went up: the last polled the keyboard
# after the release had reached the program, under Wine too, where the key state
# follows the events it has read; so every build F5 caused is printed by then.
FramesPresented()
{
    "$COUNT_PRESENTS" "$1" 300 > /dev/null
}

# FramesKeepComing WINDOW: three more frames, each a picture other than the one
# before, and the program still running after them (a process that merely exists
# passes StillRunning at once)
FramesKeepComing()
{
    local frames
    frames="$("$COUNT_FRAMES" "$1" 3 300)"
    echo "frames seen: ${frames:-0}"
    StillRunning && [ "${frames:-0}" -ge 3 ]
}

ShowsOnlyGreen()
{
    Shot "$1" "$2" || return 1
    local means
    means="$(convert "$2" -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info: 2> /dev/null)"
    echo "$means" | awk '{ exit !($2 > 0.01 && $1 < 0.001 && $3 < 0.001) }'
}

# Holds F5 down on the whole keyboard until the build count reaches N
PressF5UntilBuilds()
{
    if [ "$KIND" = wine ]; then
        # Wine keeps its own key state from the events its focused window gets
        xdotool windowfocus "$2" 2> /dev/null
    fi
    xdotool keydown F5
    WaitFor 300 BuildsAtLeast "$1"
    xdotool keyup F5
}

SendKey()
{
    xdotool key --window "$1" "$2"
}

SendAltF4()
{
    xdotool windowfocus "$1" 2> /dev/null
    xdotool key alt+F4
}

# Fail WHY: what the checks stand on could not be made (an X server, a Wine
# prefix): a failure counted as any other, and the script ends
Fail()
{
    echo "FAIL: $1"
    FAILED=$((FAILED + 1))
    exit 1
}

# The count, and the script's status: a failure if a check failed, if none was
# made, or if a signal ended the script before its checks were done. Called last,
# or by the trap (AtExit Finish) once it has ended what is still running.
Finish()
{
    local ending="${SCRIPT_STATUS:-0}"
    echo "$PASSED passed, $FAILED failed"
    if [ "$ending" -gt 128 ]; then
        echo "FAIL: a signal ended the script (status $ending) before its checks were done"
        exit 1
    fi
    if [ "$FAILED" -eq 0 ] && [ "$PASSED" -eq 0 ]; then
        echo "FAIL: nothing was checked"
        exit 1
    fi
    [ "$FAILED" -eq 0 ]
    exit $?
}
