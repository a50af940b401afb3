#!/bin/bash
# One shader set on zink over lavapipe (Mesa's GL on its Vulkan driver), beside the
# llvmpipe that every other test runs on:
#   zink_test.sh native SET_DIR PROGRAM CHECKER                     natively
#   zink_test.sh wine SET_DIR PROGRAM PROGRAM.exe CHECKER.exe       the Windows build under Wine
#   zink_test.sh llvmpipe-only DATA_DIR PROGRAM CHECKER             a set that zink refuses
# PROGRAM is zuna-snapshot, CHECKER zuna-check. zuna-check passes the set on zink over
# CHECK_FRAMES frames with no error and no warning and names zink as its renderer; the
# snapshot's run made its Vulkan device on lavapipe, its build lines are clean, frame
# 30 is lit, colourful and moves on in frame 31 as the set's row below asks, and frame
# 30 is llvmpipe's but for a few pixels (natively) or the native build's pixel for
# pixel (under Wine). llvmpipe-only makes, from data/, a set that uses an extension
# llvmpipe has and zink lacks, and shows that the checker passes it on llvmpipe and
# fails it on zink. Needs WORK_DIR in the environment (ctest sets it).
set -uo pipefail

KIND="$1"
SET_DIR="$(realpath "$2")"
PROGRAM="$(realpath "$3")"
if [ "$KIND" = wine ]; then
    WINDOWS_PROGRAM="$(realpath "$4")"
    CHECKER="$(realpath "$5")"
else
    CHECKER="$(realpath "$4")"
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

SET="$(basename "$SET_DIR")"
WORK="$WORK_DIR/${SET}_$KIND"
rm -rf "$WORK"
mkdir -p "$WORK/zink"
cd "$WORK"

# Vulkan keeps its sockets and locks under XDG_RUNTIME_DIR: one of the test's own,
# removed by the shared trap with the X server and the Wine prefix
RUNTIME_DIR="$(mktemp -d)"
StartedPath "$RUNTIME_DIR"
export XDG_RUNTIME_DIR="$RUNTIME_DIR"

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
ZINK_ENV=(LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
    VK_LOADER_DEBUG=driver)
OnZink()
{
    env "${ZINK_ENV[@]}" "$@"
}

# MadeLavapipeDevice ERR: the loader's log in ERR shows a device made on lavapipe
MadeLavapipeDevice()
{
    grep -qE 'Using ".*" with driver: ".*/libvulkan_lvp\.so"' "$1"
}

# A few dozen frames: three read-backs of the streams, the last at frame 30
CHECK_FRAMES=30
# zink's renderer string names the driver under it
ZINK_RENDERER='zink (llvmpipe'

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

# RunChecker DIR OUT ERR [ENV...]: zuna-check DIR --frames CHECK_FRAMES --json, its JSON
# in OUT, its standard error in ERR, in the environment ENV (natively or under Wine
# as KIND asks); every build prints its whole log, warnings included, uncached
RunChecker()
{
    local dir="$1" out="$2" err="$3"
    shift 3
    if [ "$KIND" = wine ]; then
        env MESA_SHADER_CACHE_DISABLE=true "$@" wine "$CHECKER" "$(ProgramPath "$dir")" --frames "$CHECK_FRAMES" --json \
            > "$out" 2> "$err"
    else
        env MESA_SHADER_CACHE_DISABLE=true "$@" "$CHECKER" "$dir" --frames "$CHECK_FRAMES" --json > "$out" 2> "$err"
    fi
}

# JudgeChecker JSON RENDERER 0 | JSON RENDERER 1 FILE LINE TEXT: the checker's standard
# output is one JSON object whose renderer starts with RENDERER and that holds no
# warning, and either no finding with all frames run, or first the error at
# FILE:LINE whose text holds TEXT (the link's errors that follow from it may come after)
JudgeChecker()
{
    python3 - "$@" << 'PY'
import json, sys
path, renderer, errors = sys.argv[1:4]
try:
    report = json.load(open(path, encoding="utf-8"))
except ValueError as error:
    print("standard output is no JSON object: %s" % error)
    sys.exit(1)
problems = []
if not report["gl"]["renderer"].startswith(renderer):
    problems.append("the renderer is %r, not %s..." % (report["gl"]["renderer"], renderer))
print("the checker ran on %s; %s; %d errors, %d warnings, %d of %d frames" % (report["gl"]["renderer"],
      report["gl"]["version"], report["errors"], report["warnings"], report["frames_run"], report["frames_asked"]))
if report["warnings"] != 0:
    problems.append("%d warnings" % report["warnings"])
if errors == "0":
    if report["errors"] != 0 or report["findings"]:
        problems.append("findings where none should be")
    if report["frames_run"] != report["frames_asked"]:
        problems.append("%d of %d frames run" % (report["frames_run"], report["frames_asked"]))
else:
    file, line, text = sys.argv[4:7]
    first = report["findings"][0] if report["findings"] else {}
    if report["errors"] < 1 or first.get("severity") != "error" or not first.get("file", "").endswith(file) \
            or first.get("line") != int(line) or text not in first.get("text", ""):
        problems.append("the first finding is not the error at %s:%s on %s" % (file, line, text))
for finding in report["findings"]:
    where = finding["file"] + "".join(":%d" % n for n in (finding["line"], finding["column"]) if n is not None)
    print("  %s: %s: %s" % (where, finding["severity"], finding["text"]))
for problem in problems:
    print("  " + problem)
sys.exit(1 if problems else 0)
PY
}

if [ "$KIND" = llvmpipe-only ]; then
    # Fragments blended with the pixel under them through framebuffer fetch: an
    # extension llvmpipe offers and zink over lavapipe does not
    LLVMPIPE_ONLY="$WORK/llvmpipe-only"
    mkdir -p "$LLVMPIPE_ONLY"
    cp "$SET_DIR"/*.fx "$LLVMPIPE_ONLY/"
    sed -i -e 's/^#version 330$/&\n#extension GL_EXT_shader_framebuffer_fetch : require/' \
        -e 's/^layout(location = 0) out vec4 frag_colour;/layout(location = 0) inout vec4 frag_colour;/' \
        -e 's/^    frag_colour = vec4(g_colour, 1.0);/    frag_colour = vec4(min(frag_colour.rgb + g_colour, 1.0), 1.0);/' \
        "$LLVMPIPE_ONLY/renderfs.fx"
    Check "the set differs from data/ in renderfs.fx" [ "$(diff "$SET_DIR/renderfs.fx" "$LLVMPIPE_ONLY/renderfs.fx" | grep -c '^>')" = 3 ]
    StartTestXvfb
    RunChecker "$LLVMPIPE_ONLY" llvmpipe.json llvmpipe.err
    Check "zuna-check passes it on llvmpipe (exit $?)" [ $? -eq 0 ]
    Check "with no finding" JudgeChecker llvmpipe.json llvmpipe 0
    RunChecker "$LLVMPIPE_ONLY" zink.json zink.err "${ZINK_ENV[@]}"
    Check "zuna-check fails it on zink (exit $?)" [ $? -eq 1 ]
    Check "the checker's Vulkan device is lavapipe's" MadeLavapipeDevice zink.err
    Check "naming the extension's line" JudgeChecker zink.json "$ZINK_RENDERER" 1 renderfs.fx 2 \
        "extension \`GL_EXT_shader_framebuffer_fetch' unsupported"
    Finish
fi

ROW="$(echo "$ROWS" | awk -v set="$SET" '$1 == set { print $2, $3, $4 }')"
if [ -z "$ROW" ]; then
    Check "$SET has a row in tests/sets/zink_test.sh" false
    Finish
fi
read -r LIT COLOURS MOVING <<< "$ROW"

StartTestXvfb
if [ "$KIND" = wine ]; then
    WinePrefix "$SET"
fi
RENDERER="$(OnZink glxinfo -B 2> /dev/null | grep '^OpenGL renderer string:')"
echo "$RENDERER"
Check "GL on zink over lavapipe here" grep -q '^OpenGL renderer string: zink (llvmpipe' <<< "$RENDERER"

# The checker first: the set builds, keeps the contract and lives through its frames on zink
RunChecker "$SET_DIR" "$WORK/check.json" "$WORK/check.err" "${ZINK_ENV[@]}"
Check "zuna-check passes $SET on zink ($KIND, exit $?)" [ $? -eq 0 ]
Check "the checker's Vulkan device is lavapipe's" MadeLavapipeDevice "$WORK/check.err"
Check "its JSON names zink, and finds no error and no warning in $CHECK_FRAMES frames" \
    JudgeChecker "$WORK/check.json" "$ZINK_RENDERER" 0

# Frames 1 to 31 on zink, each written; RUN_DIR for CleanBuild, which shows its output on failure
ZINK_DIR="$WORK/zink"
RUN_DIR="$ZINK_DIR"
if [ "$KIND" = wine ]; then
    OnZink wine "$WINDOWS_PROGRAM" "$(ProgramPath "$SET_DIR")" 31 "$(ProgramPath "$RUN_DIR/f_%02d.png")" 1 \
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
