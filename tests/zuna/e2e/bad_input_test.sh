#!/bin/bash
# Bad shader files end to end, as one table: each row starts the program in a
# scratch working directory holding the shipped set with one thing wrong, checks
# the fixed lines the first build prints, that the run goes on, then puts the good
# files back and presses F5, checks the picture is back, and ends with Esc.
#   bad_input_test.sh native PATH_TO_zuna [ROW...]     (over our Linux layer)
#   bad_input_test.sh wine PATH_TO_zuna.exe [ROW...]   (the Windows build under Wine)
#   bad_input_test.sh --rows                           (prints how many rows there are)
# ROW numbers pick rows (from 1), every row without them; ctest runs them apart.
# Needs DATA_DIR, WORK_DIR, COUNT_FRAMES and COUNT_PRESENTS in the environment (ctest sets them).
set -uo pipefail

KIND="$1"
PROGRAM="${2:-}"
shift 2 2> /dev/null || shift
SELECTED=("$@")
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

# --- What a row does to the shipped set in DIR ---

Remove()
{
    rm -f "$DIR/$1"
}

RemoveAll()
{
    rm -f "$DIR"/*.fx
}

Empty()
{
    : > "$DIR/$1"
}

SyntaxError()
{
    printf '#version 330\nvoid main() { this is not glsl }\n' > "$DIR/$1"
}

# The update stage without nextacc: declared nowhere, written nowhere
WithoutNextacc()
{
    sed -e '/^out vec4 nextacc;/d' -e 's/nextacc *= *[^;]*;//g' "$DATA_DIR/tfvs.fx" > "$DIR/tfvs.fx"
}

LONG_LOG_ERRORS=120

# One error a line, LONG_LOG_ERRORS of them: about 6,000 characters of log
LongCompileLog()
{
    {
        echo "#version 330"
        echo "void main()"
        echo "{"
        local i
        for ((i = 1; i <= LONG_LOG_ERRORS; i++)); do
            echo "    gl_Position.x += undeclared_value_number_$i;"
        done
        echo "}"
    } > "$DIR/$1"
}

CrLfLineEnds()
{
    local file
    for file in "$DIR"/*.fx; do
        sed -i 's/$/\r/' "$file"
    done
}

ByteOrderMark()
{
    local file
    for file in "$DIR"/*.fx; do
        { printf '\xEF\xBB\xBF'; cat "$file"; } > "$file.new"
        mv "$file.new" "$file"
    done
}

# The shipped text, a zero byte, then what would never compile
ZeroByte()
{
    { cat "$DATA_DIR/$1"; printf '\0this is not glsl }}}\n'; } > "$DIR/$1"
}

# The shipped text and one comment line that makes the file 60 MiB
SixtyMebibytes()
{
    local size=$((60 * 1024 * 1024))
    {
        cat "$DATA_DIR/$1"
        printf '// '
        head -c $((size - $(stat -c %s "$DATA_DIR/$1") - 4)) /dev/zero | tr '\0' 'x'
        echo
    } > "$DIR/$1"
}

Directory()
{
    rm -f "$DIR/$1"
    mkdir "$DIR/$1"
}

Fifo()
{
    rm -f "$DIR/$1"
    mkfifo "$DIR/$1"
}

# --- What the first build prints: its fixed lines only, in order ---
# Shorthand: open:NAME is "Cant Open File -> NAME", size:NAME "Cant Read File Size -> NAME",
# vs/gs/fs the [name=...] header of a compile log, link the [glGetProgramInfoLog]
# header, capture and linked the two DEBUG lines with glGetError=00000000. The two
# program-name lines close every build.

CLEAN="capture linked linked"

# name | what is done | fixed lines natively | fixed lines under Wine (same when empty)
ROWS=(
    "tfvs.fx missing             | Remove tfvs.fx            | open:tfvs.fx capture linked linked |"
    "rendervs.fx missing         | Remove rendervs.fx        | open:rendervs.fx capture linked link linked |"
    "rendergs.fx missing         | Remove rendergs.fx        | open:rendergs.fx capture linked link linked |"
    "renderfs.fx missing         | Remove renderfs.fx        | open:renderfs.fx capture linked linked |"
    "all four missing            | RemoveAll                 | open:tfvs.fx open:rendervs.fx open:rendergs.fx open:renderfs.fx capture linked linked |"
    "tfvs.fx empty               | Empty tfvs.fx             | capture linked linked |"
    "syntax error in tfvs.fx     | SyntaxError tfvs.fx       | vs capture link linked linked |"
    "syntax error in rendervs.fx | SyntaxError rendervs.fx   | capture linked vs link linked |"
    "syntax error in rendergs.fx | SyntaxError rendergs.fx   | capture linked gs link linked |"
    "syntax error in renderfs.fx | SyntaxError renderfs.fx   | capture linked fs link linked |"
    "tfvs.fx without nextacc     | WithoutNextacc            | capture link linked linked |"
    "compile log over 4,096      | LongCompileLog rendervs.fx | capture linked vs link linked |"
    "CR LF line ends             | CrLfLineEnds              | $CLEAN |"
    "UTF-8 byte-order mark       | ByteOrderMark             | $CLEAN |"
    "zero byte in tfvs.fx        | ZeroByte tfvs.fx          | $CLEAN |"
    "60 MiB renderfs.fx          | SixtyMebibytes renderfs.fx | $CLEAN |"
    "directory as rendergs.fx    | Directory rendergs.fx     | open:rendergs.fx capture linked link linked |"
    "FIFO as renderfs.fx         | Fifo renderfs.fx          | open:renderfs.fx $CLEAN | size:renderfs.fx $CLEAN"
)

# What a row shows beyond its fixed lines, checked on the first build's text
ExtraChecks()
{
    case "$1" in
    "rendervs.fx missing")
        Check "$1: the link log says why" grep -q -x "error: Geometry shader must be linked with vertex shader" "$BUILD"
        ;;
    "rendergs.fx missing" | "directory as rendergs.fx")
        Check "$1: the link log warns of the unwritten input" \
            grep -q -x "warning: fragment shader varying g_colour not written by vertex shader" "$BUILD"
        ;;
    "syntax error in"*)
        Check "$1: the compile log names the error" grep -q -x "0:2(15): error: syntax error, unexpected ERROR_TOK" "$BUILD"
        Check "$1: the link log follows" grep -q -x "error: linking with uncompiled/unspecialized shader" "$BUILD"
        ;;
    "tfvs.fx without nextacc")
        Check "$1: the link log names the missing output" grep -q -x "error: Transform feedback varying nextacc undeclared." "$BUILD"
        ;;
    "compile log over 4,096")
        # Printed whole: from its header to the link log's, every error line
        local log
        log="$(sed -n '/^\[name=VertexShader\]$/,/^\[glGetProgramInfoLog\]$/p' "$BUILD" | sed '1d;$d')"
        echo "$1: compile log of ${#log} characters, $(printf '%s\n' "$log" | grep -c "error:") error lines"
        Check "$1: longer than 4,096 characters" [ "${#log}" -gt 4096 ]
        Check "$1: every error line, the last one too" \
            [ "$(printf '%s\n' "$log" | grep -c "error: \`undeclared_value_number_[0-9]*' undeclared")" -eq "$LONG_LOG_ERRORS" ]
        Check "$1: ends with the last error" grep -q "undeclared_value_number_${LONG_LOG_ERRORS}' undeclared" <<< "$log"
        ;;
    esac
}

Trim()
{
    sed -E 's/^ +//; s/ +$//' <<< "$1"
}

# The fixed lines the shorthand stands for, one a line
Expand()
{
    local token
    for token in $1; do
        case "$token" in
        open:*) echo "Cant Open File -> ${token#open:}" ;;
        size:*) echo "Cant Read File Size -> ${token#size:}" ;;
        vs) echo "[name=VertexShader]" ;;
        gs) echo "[name=GeometryShader]" ;;
        fs) echo "[name=FragmentShader]" ;;
        link) echo "[glGetProgramInfoLog]" ;;
        capture) echo "DEBUG 00000083, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=00000000" ;;
        linked) echo "DEBUG 00000097, glLinkProgram -> glGetError=00000000" ;;
        esac
    done
    echo "DEBUG ctrl_prog=N"
    echo "DEBUG render_prog=N"
}

# BuildText N: what build N printed, CR stripped (Windows' text mode ends lines with CR LF)
BuildText()
{
    tr -d '\r' < "$RUN_DIR/out.txt" | awk -v n="$1" '
        builds == n - 1 { print }
        /^DEBUG render_prog=/ { builds++ }'
}

FIXED_LINES='^(Cant [A-Za-z ]+ -> |\[name=[A-Za-z]+\]$|\[glGetProgramInfoLog\]$|DEBUG )'

# FixedLines FILE: its fixed lines, program names as N
FixedLines()
{
    grep -E "$FIXED_LINES" "$1" | sed -E 's/^(DEBUG (ctrl|render)_prog)=[0-9]+$/\1=N/'
}

SameLines()
{
    [ "$1" = "$2" ]
}

# The build that follows a broken one may show a GL error left by the frames in
# between (00000502 from drawing with a program that did not link) after
# glTransformFeedbackVaryings; nothing else
RecoveredBuild()
{
    local actual
    actual="$(FixedLines "$1" | sed -E 's/(glTransformFeedbackVaryings Proc -> glGetError=)00000502$/\100000000/')"
    [ "$actual" = "$(Expand "$CLEAN")" ]
}

NoWindow()
{
    ! HasWindow
}

# Three more frames bring no build: F5 is up for good, so the files can change under no build
NoBuildOverFrames()
{
    local before
    before="$(Builds)"
    FramesPresented 3 && [ "$(Builds)" = "$before" ]
}

# NOTE: Mesa's shader cache skips compiling and linking what it has built before,
# and then logs nothing, warnings included; whether it has depends on what else ran
# on the machine. Off, every build prints its whole log.
export MESA_SHADER_CACHE_DISABLE=true

if [ "$KIND" = --rows ]; then
    echo "${#ROWS[@]}"
    exit 0
fi
if [ ${#SELECTED[@]} -eq 0 ]; then
    SELECTED=($(seq 1 ${#ROWS[@]}))
fi

# Each selection has its work folder and Wine prefix, so that ctest may run them side by side
StartTest "bad_input_$(IFS=-; echo "${SELECTED[*]}")_"

for row_number in "${SELECTED[@]}"; do
    if ! [ "$row_number" -ge 1 ] 2> /dev/null || [ "$row_number" -gt ${#ROWS[@]} ]; then
        Check "row $row_number is in the table of ${#ROWS[@]}" false
        continue
    fi
    row="${ROWS[$((row_number - 1))]}"
    IFS='|' read -r name action native_lines wine_lines <<< "$row"
    name="$(Trim "$name")"
    action="$(Trim "$action")"
    expected_tokens="$(Trim "$native_lines")"
    if [ "$KIND" = wine ] && [ -n "$(Trim "$wine_lines")" ]; then
        expected_tokens="$(Trim "$wine_lines")"
    fi
    echo "=== row $row_number: $name ($action)"

    DIR="$WORK/row_$row_number"
    mkdir -p "$DIR"
    cp "$DATA_DIR"/*.fx "$DIR/"
    $action
    StartProgram "$DIR"

    Check "$name: window appears" WaitFor 300 HasWindow
    WINDOW="$(FindWindow)"
    Check "$name: the first build ends" WaitFor 300 BuildsAtLeast 1
    BUILD="$DIR/build_1.txt"
    BuildText 1 > "$BUILD"
    echo "--- first build:"
    head -c 1500 "$BUILD"
    echo "---"
    Check "$name: its fixed lines" SameLines "$(FixedLines "$BUILD")" "$(Expand "$expected_tokens")"
    ExtraChecks "$name"

    # Builds happen only in the frame loop: two more with F5 held are two more frames
    PressF5UntilBuilds 3 "$WINDOW"
    Check "$name: the run goes on, frame after frame" BuildsAtLeast 3
    Check "$name: still running" StillRunning

    # The good files back, then F5: a clean build, and the picture returns
    Check "$name: frames go on once F5 is up" FramesPresented 3
    Check "$name: builds stop once F5 is up" NoBuildOverFrames
    rm -rf "${DIR:?}"/*.fx
    cp "$DATA_DIR"/*.fx "$DIR/"
    settled="$(Builds)"
    PressF5UntilBuilds $((settled + 1)) "$WINDOW"
    BuildText $((settled + 1)) > "$DIR/recovered.txt"
    Check "$name: the good files build cleanly" RecoveredBuild "$DIR/recovered.txt"
    Check "$name: particles are drawn again" WaitFor 300 ShowsParticles "$WINDOW" "$DIR/back.png"
    Lit "$DIR/back.png"
    echo "$name: lit share $LIT_SHARE after the good files came back"
    Check "$name: a fair share of the client area is lit" Above "$LIT_SHARE" 0.05
    Check "$name: and frames keep coming" "$COUNT_FRAMES" "$WINDOW" 3 300

    SendKey "$WINDOW" Escape
    Check "$name: Esc ends the run" WaitFor 120 Exited
    Check "$name: Esc exits 0" [ "$(ExitStatus)" = 0 ]
    Check "$name: its window is gone" WaitFor 60 NoWindow
done

Finish
