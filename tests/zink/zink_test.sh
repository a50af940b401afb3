#!/bin/bash
# One shader set on zink over lavapipe (Mesa's GL on its Vulkan driver), beside the
# llvmpipe that every other test runs on:
#   zink_test.sh native SET_DIR PROGRAM           zuna-snapshot natively
#   zink_test.sh wine SET_DIR PROGRAM PROGRAM.exe the Windows build under Wine
# The run made its Vulkan device on lavapipe, its build lines are clean, frame 30 is
# lit, colourful and moves on in frame 31 as the set's row below asks, and frame 30
# is llvmpipe's but for a few pixels (natively) or the native build's pixel for pixel
# (under Wine). Needs WORK_DIR in the environment (ctest sets it).
set -uo pipefail

KIND="$1"
SET_DIR="$(realpath "$2")"
PROGRAM="$(realpath "$3")"
WINDOWS_PROGRAM="${4:+$(realpath "$4")}"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../e2e/e2e_lib.sh"

SET="$(basename "$SET_DIR")"
WORK="$WORK_DIR/${SET}_$KIND"
rm -rf "$WORK"
mkdir -p "$WORK/zink"
cd "$WORK"

# Vulkan keeps its sockets and locks under XDG_RUNTIME_DIR: one of the test's own
RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR="$RUNTIME_DIR"

CleanUp()
{
    if [ "$KIND" = wine ] && [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2> /dev/null
    fi
    StopXvfb
    rm -rf "$RUNTIME_DIR"
}
trap CleanUp EXIT
trap 'exit 1' INT TERM HUP

# What each set's frame 30 must show on zink, measured on both drivers with room to
# spare: lit pixels over area / LIT, more than COLOURS colours, and pixels changed
# from frame 30 to 31 over area / MOVING. The gallery's sparse skies light less.
#     SET        LIT  COLOURS  MOVING
ROWS="data       5    5000     10
      fountain   8    5000     10
      ink        5    5000     10
      attractor  8    5000     10
      fireworks  13   4000     12"
AREA=$((1280 * 720))
# llvmpipe and zink round a few points differently: about 1 % of frame 30 differs
# in ink, 0.1 to 0.2 % in the others. A set that goes wrong on one of them moves
# far more.
FROM_LLVMPIPE_DIVISOR=40

# The driver chosen for GL, with lavapipe named as the only Vulkan driver so a
# machine's own GPU is never taken; the loader says which device it made
OnZink()
{
    env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json \
        VK_LOADER_DEBUG=driver "$@"
}

# MadeLavapipeDevice ERR: the loader's log in ERR shows a device made on lavapipe
MadeLavapipeDevice()
{
    grep -qE 'Using ".*" with driver: ".*/libvulkan_lvp\.so"' "$1"
}

MadeNoVulkanDevice()
{
    ! grep -q 'with driver: ' "$1"
}

# LitShare PICTURE: the share of pixels with any channel above 0
LitShare()
{
    convert "$1" -channel RGB -separate -evaluate-sequence Max -threshold 0 -format "%[fx:mean]" info: 2> /dev/null
}

Colours()
{
    convert "$1" -format "%k" info: 2> /dev/null
}

# Differing A B: how many pixels of the two pictures differ, or "error" with the reason
Differing()
{
    local text status
    text="$(compare -metric AE "$1" "$2" null: 2>&1)"
    status=$?
    if [ "$status" -gt 1 ]; then
        echo "error: $(head -n 1 <<< "$text")"
        return
    fi
    awk -v text="$text" 'BEGIN { print int(text) }'
}

# ShowsTheSet FRAME30 FRAME31 WHOSE: the row's thresholds
ShowsTheSet()
{
    local lit colours moving
    lit="$(LitShare "$1")"
    colours="$(Colours "$1")"
    moving="$(Differing "$1" "$2")"
    echo "$3 frame 30: lit share $lit, $colours colours; $moving pixels change in frame 31"
    Check "$3 frame 30 is lit over 1/$LIT of the area" Above "$lit" "$(awk -v d="$LIT" 'BEGIN { print 1 / d }')"
    Check "$3 frame 30 has over $COLOURS colours" [ "${colours:-0}" -gt "$COLOURS" ]
    Check "$3 frame 31 differs from frame 30 in over 1/$MOVING of the area" [ "${moving:-0}" -gt $((AREA / MOVING)) ]
}

ROW="$(echo "$ROWS" | awk -v set="$SET" '$1 == set { print $2, $3, $4 }')"
if [ -z "$ROW" ]; then
    Check "$SET has a row in tests/zink/zink_test.sh" false
    Finish
fi
read -r LIT COLOURS MOVING <<< "$ROW"

StartTestXvfb
RENDERER="$(OnZink glxinfo -B 2> /dev/null | grep '^OpenGL renderer string:')"
echo "$RENDERER"
Check "GL on zink over lavapipe here" grep -q '^OpenGL renderer string: zink (llvmpipe' <<< "$RENDERER"

# Frames 1 to 31 on zink, each written; RUN_DIR for CleanBuild, which shows its output on failure
ZINK_DIR="$WORK/zink"
RUN_DIR="$ZINK_DIR"
if [ "$KIND" = wine ]; then
    WinePrefix "$SET"
    OnZink wine "$WINDOWS_PROGRAM" "$(winepath -w "$SET_DIR")" 31 "$(winepath -w "$RUN_DIR/f_%02d.png")" 1 \
        > "$RUN_DIR/out.txt" 2> "$RUN_DIR/err.txt"
else
    OnZink "$PROGRAM" "$SET_DIR" 31 "$RUN_DIR/f_%02d.png" 1 > "$RUN_DIR/out.txt" 2> "$RUN_DIR/err.txt"
fi
Check "$SET runs 31 frames on zink ($KIND)" [ $? -eq 0 ]
Check "the run made its Vulkan device on lavapipe" MadeLavapipeDevice "$RUN_DIR/err.txt"
Check "the build lines are clean" CleanBuild 1
Check "and nothing else is printed" [ "$(wc -l < "$RUN_DIR/out.txt")" -eq 5 ]
unset RUN_DIR
ShowsTheSet "$ZINK_DIR/f_30.png" "$ZINK_DIR/f_31.png" "zink's"

if [ "$KIND" = wine ]; then
    # The two builds agree pixel for pixel on one driver
    OnZink "$PROGRAM" "$SET_DIR" 30 native.png > native.out 2> native.err
    Check "the native build's frame 30 on zink is written" [ $? -eq 0 ]
    Check "and its build lines are the Windows build's" cmp native.out <(tr -d '\r' < "$ZINK_DIR/out.txt")
    DIFFERING="$(Differing native.png "$ZINK_DIR/f_30.png")"
    echo "pixels of frame 30 that differ between native and Windows on zink: $DIFFERING"
    Check "native and Windows frame 30 on zink have the same pixels" [ "$DIFFERING" = 0 ]
else
    # The same frame on llvmpipe, with the loader's log asked for too: no Vulkan device there
    VK_LOADER_DEBUG=driver "$PROGRAM" "$SET_DIR" 30 llvmpipe.png > llvmpipe.out 2> llvmpipe.err
    Check "llvmpipe's frame 30 is written" [ $? -eq 0 ]
    Check "llvmpipe makes no Vulkan device" MadeNoVulkanDevice llvmpipe.err
    DIFFERING="$(Differing llvmpipe.png "$ZINK_DIR/f_30.png")"
    echo "pixels of frame 30 that differ between llvmpipe and zink: $DIFFERING"
    Check "zink's frame 30 is llvmpipe's but for under 1/$FROM_LLVMPIPE_DIVISOR of the area" \
        [ "${DIFFERING:-$AREA}" -lt $((AREA / FROM_LLVMPIPE_DIVISOR)) ]
fi
Finish
