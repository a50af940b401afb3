#!/bin/bash
# zuna-check on real GL, one case a run: a copy of data/ with one fault (or a
# clean set) is checked, and the findings of its text and JSON forms are held
# against what the fault must give.
#   check_test.sh native PATH_TO_zuna-check CASE [SET_DIR]
#   check_test.sh wine PATH_TO_zuna-check.exe CASE [SET_DIR]
# CASE is a fault below, "clean" (SET_DIR passes with no finding), "gl-3.1" or
# "gl-3.0" (a context forced below 3.2), "arguments", or "signal" (SIGTERM mid-run). Needs DATA_DIR and
# WORK_DIR (ctest sets them), and CRASH_IN_GL (a driver that crashes, preloaded) for "driver-crash".
set -uo pipefail

KIND="$1"
PROGRAM="$2"
CASE="$3"
SET_DIR="${4:-$DATA_DIR}"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"
source "$HERE/../../support/set_faults.sh"
# Every build prints its whole log, warnings included, not a cached build's none
export MESA_SHADER_CACHE_DISABLE=true

# --- One fault a case, on the copy in $DIR. EXPECT: severity|file|line|column|text, where
# file is the file's name ("" for the set), line and column may be "-" (none), and
# text is a part of the finding's text. FRAMES: how many the fault needs. ERRORS: the
# errors in all, where the count is what a fault tests. ---

FRAMES=3
EXPECT=()
ERRORS=-
EXTRA_ARGS=()
CODE=1

Case()
{
    case "$CASE" in
    typo-tfvs)
        # "iff (clock": the parser stops at "clock", column 24
        sed -i '73s/    if (clock/    iff (clock/' "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|73|24|syntax error, unexpected IDENTIFIER")
        ;;
    typo-rendervs)
        # Mesa counts the column with each run of blanks as one: the file's own is 33
        sed -i '30s/TAU \* phase)/TAU * phasee)/' "$DIR/rendervs.fx"
        EXPECT=("error|rendervs.fx|30|33|\`phasee' undeclared")
        ;;
    typo-rendergs)
        sed -i '14s/gl_Position = gl_in/gl_Position = gl_inn/' "$DIR/rendergs.fx"
        EXPECT=("error|rendergs.fx|14|23|\`gl_inn' undeclared")
        ;;
    typo-renderfs)
        sed -i '9s/vec4(g_colour/vec4(g_colur/' "$DIR/renderfs.fx"
        EXPECT=("error|renderfs.fx|9|24|\`g_colur' undeclared")
        ;;
    bom-crlf)
        # The same typo as typo-tfvs, in a file with a byte-order mark and CR LF
        sed -i '73s/    if (clock/    iff (clock/' "$DIR/tfvs.fx"
        { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$DIR/tfvs.fx"; } > "$DIR/tfvs.new"
        mv "$DIR/tfvs.new" "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|73|24|syntax error, unexpected IDENTIFIER")
        ;;
    vec3-capture)
        sed -i -e 's/^out vec4 nextacc;/out vec3 nextacc;/' \
            -e 's/nextacc = vec4(angle, r, z_phase, z_amp);/nextacc = vec3(angle, r, z_phase);/' "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|16|10|'nextacc' is captured as vec3; the update must write vec4 nextacc")
        ;;
    missing-capture)
        sed -i -e '/^out vec4 nextstate;/d' -e 's/nextstate *= *[^;]*;//' "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|-|-|ctrl_prog ($DIR_ARG${SEP}tfvs.fx) did not link"
            "error|tfvs.fx|-|-|nextstate")
        ;;
    input-without-location)
        sed -i 's/^layout(location = 2) in vec4 state;/in vec4 state;/' "$DIR/rendervs.fx"
        EXPECT=("warning|rendervs.fx|10|9|input 'state' has no layout(location = ...): GL placed it at location")
        CODE=0
        ;;
    input-at-location-3)
        sed -i 's/^layout(location = 2) in vec4 state;/layout(location = 3) in vec4 state;/' "$DIR/tfvs.fx"
        EXPECT=("warning|tfvs.fx|14|30|input 'state' is at location 3, where no stream is")
        CODE=0
        ;;
    geometry-never-emits)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|rendergs.fx|-|-|the geometry stage emitted no primitive in any of the 3 frames"
            "error|rendergs.fx|-|-|the picture at frame 3 is black")
        ;;
    geometry-condition-never-true)
        sed -i 's/if (v_visible\[0\] > 0.5)/if (v_visible[0] > 1.5)/' "$DIR/rendergs.fx"
        # On the EmitVertex that the condition never reaches
        EXPECT=("error|rendergs.fx|16|9|the geometry stage emitted no primitive in any of the 3 frames"
            "error|rendergs.fx|16|9|the picture at frame 3 is black: 0 of 921,600 pixels lit: the draw emitted no primitive")
        ;;
    geometry-triangles-in)
        sed -i 's/^layout(points) in;/layout(triangles) in;/' "$DIR/rendergs.fx"
        EXPECT=("error|rendergs.fx|5|-|the geometry stage takes triangles in")
        ;;
    nan-after-frames)
        # Every clock passes 2 + 25.5 steps in frame 26: met by the read-back of frame 30, made at 26
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (clock > 2.0 + 25.5 * DT / PERIOD) nextpos.x = sqrt(-1.0 - brightness);|' \
            "$DIR/tfvs.fx"
        FRAMES=40
        EXPECT=("error|tfvs.fx|105|43|nextpos holds NaN or infinity: made at frame 26 in 1,048,576 particles, 1,048,576 at frame 40; first met at particle 0, nextpos.x: zuna-live $GO_DIR --at 25 --trace 0"
            "error|tfvs.fx|105|55|sqrt(-1.0 - brightness) is NaN for particle 0 in frame 26: its argument -1.0 - brightness is -1.59144497")
        ;;
    nan-one-particle)
        # Particle 777 alone: NaN in nextpos.y from frame 5 on; particles 5 and 777 traced
        sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (gl_VertexID == 777 \&\& clock > 2.0 + 4.5 * DT / PERIOD) nextpos.y = sqrt(-1.0 - brightness);|' \
            "$DIR/tfvs.fx"
        FRAMES=20
        EXTRA_ARGS=(--trace 5,777 --csv "$(ProgramPath "$WORK/trace.csv")")
        EXPECT=("error|tfvs.fx|105|64|nextpos holds NaN or infinity: made at frame 5 in 1 particle, 1 at frame 20;"
            "error|tfvs.fx|105|64|; first met at particle 777, nextpos.y: zuna-live $GO_DIR --at 4 --trace 777"
            "error|tfvs.fx|105|76|sqrt(-1.0 - brightness) is NaN for particle 777 in frame 5: its argument -1.0 - brightness is -1.80412722")
        ;;
    nan-between-reads)
        # Made at frame 13, between the read-backs of 10 and 20, and in more particles each frame
        PutFault "$CASE" "$DIR"
        FRAMES=20
        EXPECT=("error|tfvs.fx|105|74|nextpos holds NaN or infinity: made at frame 13 in 10,811 particles, 86,486 at frame 20; first met at particle 0, nextpos.x: zuna-live $GO_DIR --at 12 --trace 0"
            "error|tfvs.fx|105|86|sqrt(-1.0 - brightness) is NaN for particle 0 in frame 13: its argument -1.0 - brightness is -1.59144497")
        ;;
    infinity)
        PutFault "$CASE" "$DIR"
        FRAMES=10
        EXPECT=("error|tfvs.fx|104|5|nextstate holds NaN or infinity: made at frame 1 in 1,048,576 particles, 1,048,576 at frame 10;"
            "error|tfvs.fx|104|33|exp(100.0 + brightness * 100.0) is +Inf for particle 0 in frame 1: its argument 100.0 + brightness * 100.0 is 159.144501")
        ;;
    nothing-moves)
        # The update writes back what it read, and the draw shows every particle as seeded
        PutFault "$CASE" "$DIR"
        EXPECT=("warning|tfvs.fx|104|5|no particle moved in 3 frames: every nextpos.xyz is as seeded, and the update changed nothing"
            "warning||-|-|the picture does not change: frame 3 is frame 2 pixel for pixel")
        CODE=0
        ;;
    missing-file)
        rm "$DIR/rendergs.fx"
        EXPECT=("error|rendergs.fx|-|-|missing: no file at $ABSOLUTE_ARG${SEP}rendergs.fx")
        ;;
    empty-file)
        : > "$DIR/tfvs.fx"
        EXPECT=("warning|tfvs.fx|-|-|empty: $ABSOLUTE_ARG${SEP}tfvs.fx holds no text"
            "error|tfvs.fx|-|-|the update captures nothing; it must capture exactly nextpos, nextacc and nextstate")
        ;;
    clipped-by-z)
        # z = 2w: every point lies beyond the far plane
        PutFault "$CASE" "$DIR"
        EXPECT=("error|rendervs.fx|36|5|primitives is clipped, so none reaches the rasterizer; rendervs.fx writes gl_Position: look at its w")
        ;;
    clipped-by-w)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|rendervs.fx|36|5|the picture at frame 3 is black: 0 of 921,600 pixels lit: every one of the")
        ;;
    discard-everywhere)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|renderfs.fx|9|5|fragments run, but renderfs.fx writes none: its discard takes every fragment")
        ;;
    black-colour)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|renderfs.fx|9|5|fragments, and they are black: look at the colour it writes (frag_colour)")
        ;;
    collapsed-to-a-point)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|tfvs.fx|102|5|fragments written: the particles sit in a few pixels; nextpos spreads over 0 in x, 0 in y, 0 in z")
        ;;
    black-bands)
        # Five of six bands black: the picture is lit, and most of the pixels written are black
        PutFault "$CASE" "$DIR"
        EXPECT=("warning|renderfs.fx|9|5|the picture at frame 3 is mostly black: 9")
        CODE=0
        ;;
    half-behind)
        PutFault "$CASE" "$DIR"
        EXPECT=("warning|rendervs.fx|36|5|the picture at frame 3 loses 50 % of its primitives to the clipper: 515,")
        CODE=0
        ;;
    on-a-line)
        PutFault "$CASE" "$DIR"
        EXPECT=("warning|rendervs.fx|36|5|the picture at frame 3 puts every point on one line: the "
            "warning|rendervs.fx|36|5|the positions tfvs.fx writes do not, so the gl_Position rendervs.fx writes puts them there")
        CODE=0
        ;;
    geometry-clips)
        # The geometry stage writes the w the clipper gets, after passing the vertex stage's on
        PutFault "$CASE" "$DIR"
        EXPECT=("error|rendergs.fx|15|9|primitives is clipped, so none reaches the rasterizer; rendergs.fx writes gl_Position: look at its w")
        ;;
    geometry-w-zero)
        PutFault "$CASE" "$DIR"
        EXPECT=("error|rendergs.fx|14|9|primitives reach the rasterizer, but they cover no pixel, so renderfs.fx never runs; rendergs.fx writes gl_Position")
        ;;
    one-white-pixel)
        # One lit fragment is a nearly empty picture, not a black one: no error
        PutFault "$CASE" "$DIR"
        EXPECT=("warning||-|-|the picture at frame 3 is nearly empty: 1 of 921,600 pixels lit")
        CODE=0
        ;;
    growth)
        # Each position 1.41 times the last, and more: the read-backs of frames 10 to 40 see it
        PutFault "$CASE" "$DIR"
        FRAMES=40
        EXPECT=("warning|tfvs.fx|102|5|nextpos grows without bound: its largest magnitude is"
            "warning|tfvs.fx|102|5|at frame 40, ×1.41 a frame; at that rate it passes the float range at frame")
        CODE=-
        ;;
    nan-in-w)
        # NaN in nextpos.w alone, the speed, which nothing else reads back
        sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(p, sqrt(-1.0 - brightness));|' "$DIR/tfvs.fx"
        FRAMES=10
        EXPECT=("error|tfvs.fx|102|5|nextpos holds NaN or infinity: made at frame 1 in 1,048,576 particles"
            "error|tfvs.fx|102|23|sqrt(-1.0 - brightness) is NaN for particle 0 in frame 1: its argument -1.0 - brightness is -1.59144497")
        CODE=-
        ;;
    uniform)
        sed -i -e 's/^in vec3 g_colour;/&\nuniform vec3 g_tint;/' -e 's/vec4(g_colour, 1.0)/vec4(g_colour + g_tint, 1.0)/' "$DIR/renderfs.fx"
        EXPECT=("warning|renderfs.fx|5|14|uniform 'g_tint' is never set by zuna, so it reads 0 in every frame")
        CODE=0
        ;;
    no-version)
        sed -i '1d' "$DIR/renderfs.fx"
        EXPECT=("error|renderfs.fx|1|-|no #version line: GLSL reads the file as version 1.10")
        ;;
    quads-large-max-vertices)
        # Four vertices a point as a strip, in room for 1,024: 7 components each
        sed -i -e 's/layout(points, max_vertices = 1) out;/layout(triangle_strip, max_vertices = 1024) out;/' \
            -e 's/EmitVertex();/EmitVertex(); gl_Position.x += 0.004; EmitVertex(); gl_Position.y += 0.004; EmitVertex(); gl_Position.x -= 0.004; EmitVertex();/' \
            "$DIR/rendergs.fx"
        EXPECT=("error|rendergs.fx|6|24|the geometry stage may emit 1,024 vertices a point (max_vertices) of 7 components each (gl_Position, g_colour): 7,168 components, over this driver's limit of 1,024 (GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS)"
)
        ;;
    slow-update)
        # A thousand passes of a loop for every particle
        sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 1000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' \
            "$DIR/tfvs.fx"
        EXPECT=("warning|tfvs.fx|-|-|times the least of a minimal update's (nextpos = pos, ...) run beside it on this driver")
        FRAMES=4
        CODE=0
        ;;
    past-the-watchdog)
        # Some seconds a frame, against a limit of a second a pass for the test
        sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 5000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' \
            "$DIR/tfvs.fx"
        export ZUNA_CHECK_PASS_LIMIT=1
        EXPECT=("error||-|-|frame 1 of 3, the update pass ($DIR_ARG${SEP}tfvs.fx) has not ended after")
        ;;
    time-limit)
        # The same slow frame against ZUNA_TIME_LIMIT, which holds for every pass
        sed -i 's/^    nextstate = vec4(age, life, brightness, clock);/    float k = brightness;\n    for (int i = 0; i < 5000; i++) k = fract(k * 1.7 + 0.3);\n    nextstate = vec4(age, life, brightness + k * 1e-3, clock);/' \
            "$DIR/tfvs.fx"
        export ZUNA_TIME_LIMIT=1
        EXPECT=("error||-|-|past the limit of 1 s that ZUNA_TIME_LIMIT sets")
        ;;
    link-warning-on-its-line)
        sed -i 's/v_colour/v_color/g' "$DIR/rendergs.fx"
        EXPECT=("warning|rendergs.fx|7|9|link: geometry shader varying v_color not written by vertex shader")
        ;;
    line-directive)
        # Numbered from 3000 after line 2: Mesa's 0:3007(24) is the file's line 10
        sed -i -e '1a #line 3000' -e 's/vec4(g_colour/vec4(g_colur/' "$DIR/renderfs.fx"
        EXPECT=("error|renderfs.fx|10|24|\`g_colur' undeclared")
        ;;
    static-recursion)
        # Mesa gives no line (0:0): the finding goes on the function's definition
        sed -i '43s/s = Hash(s);/s = uint(Rand(s) * 16777216.0);/' "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|41|7|function \`float Rand(uint)' has static recursion")
        ;;
    call-candidates)
        # The candidates Mesa lists on lines of their own are one error with the call's
        sed -i '43s/s = Hash(s);/s = Hash(float(s));/' "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|43|9|no matching function for call to \`Hash(float)'; candidates are: uint Hash(uint)")
        ERRORS=3
        ;;
    varying-declaration)
        # Declared with varying, and a vec4 where the geometry stage takes it in
        sed -i 's/^out vec3 v_colour;/varying vec3 v_colour;/' "$DIR/rendervs.fx"
        sed -i -e 's/^in vec3 v_colour\[\];/in vec4 v_colour[];/' -e 's/g_colour = v_colour\[0\];/g_colour = v_colour[0].rgb;/' \
            "$DIR/rendergs.fx"
        EXPECT=("error|rendervs.fx|11|14|link: vertex shader output \`v_colour' declared as type \`vec3', but geometry shader input declared as type \`vec4[1]'")
        ;;
    blank-line-column)
        # The closing brace left out: the file ends in a line of four blanks
        sed -i '105s/^}$/    /' "$DIR/tfvs.fx"
        printf '    \n' >> "$DIR/tfvs.fx"
        EXPECT=("error|tfvs.fx|106|5|syntax error, unexpected end of file")
        ;;
    backslash-in-path)
        # The folder's name holds a backslash, which the JSON must escape
        rm "$DIR/rendergs.fx"
        EXPECT=("error|rendergs.fx|-|-|missing: no file at $ABSOLUTE_ARG${SEP}rendergs.fx")
        ;;
    no-display)
        # The checker that cannot start has checked nothing: an error, never a pass
        export DISPLAY=:99999
        EXPECT=("error||-|-|zuna cannot start here")
        ;;
    driver-crash)
        # The driver crashes in frame 2's update: the third transform feedback, after
        # the minimal set's first frame and the set's frame 1
        export CRASH_IN_GL_AT=3
        if [ "$KIND" = wine ]; then
            CrashingWindowsCopy || Fail "the crashing copy could not be made"
        else
            PRELOAD="$CRASH_IN_GL"
        fi
        FRAMES=4
        EXTRA_ARGS=(--report "$WORK/report.html")
        EXPECT=("error||-|-|the driver crashed (access violation) while running frame 2's update pass, ctrl_prog (tfvs.fx)")
        ;;
    inspect-sqrt)
        # On the inspect's set (tests/check/inspect): particle 1207's d is -1 at frame 6
        PutInspectFault 'float d = (id == 1207.0 ? 5.0 : 1000.0) - count;\n    sum += sqrt(d);'
        FRAMES=8
        EXTRA_ARGS=(--report "$(ProgramPath "$WORK/report.html")")
        EXPECT=("error|tfvs.fx|37|5|nextpos holds NaN or infinity: made at frame 6 in 1 particle"
            "error|tfvs.fx|35|12|sqrt(d) is NaN for particle 1207 in frame 6: its argument d is -1")
        ;;
    inspect-log)
        # log(0) at frame 9, in every particle
        PutInspectFault 'float z = 9.0 - count;\n    sum += log(z);'
        FRAMES=10
        EXTRA_ARGS=(--report "$(ProgramPath "$WORK/report.html")")
        EXPECT=("error|tfvs.fx|37|5|nextpos holds NaN or infinity: made at frame 9 in 1,048,576 particles"
            "error|tfvs.fx|35|12|log(z) is -Inf for particle 0 in frame 9: its argument z is 0")
        ;;
    inspect-zero-by-zero)
        # 0 / 0 from frame 12 on, from two variables
        PutInspectFault 'float a = max(12.0 - count, 0.0);\n    float b = min(count - 12.0, 0.0);\n    sum += a / b;'
        FRAMES=14
        EXTRA_ARGS=(--report "$(ProgramPath "$WORK/report.html")")
        EXPECT=("error|tfvs.fx|38|5|nextpos holds NaN or infinity: made at frame 12 in 1,048,576 particles"
            "error|tfvs.fx|36|12|a / b is NaN for particle 0 in frame 12: its operands a is 0 and b is 0")
        ;;
    inspect-overflow)
        # Past the float range at frame 15: 1.8e38 times 2
        PutInspectFault 'float scale = count * 1.2e37;\n    float times = max(count - 13.0, 0.0);\n    sum += scale * times;'
        FRAMES=17
        EXTRA_ARGS=(--report "$(ProgramPath "$WORK/report.html")")
        EXPECT=("error|tfvs.fx|38|5|nextpos holds NaN or infinity: made at frame 15 in 1,048,576 particles"
            "error|tfvs.fx|36|12|scale * times is +Inf for particle 0 in frame 15: its operands scale is 1.79999996e+38 and times is 2")
        ;;
    inspect-closed-form)
        # Particle 1207 in the update that makes frame 7, every value known; its three streams traced
        FRAMES=7
        EXTRA_ARGS=(--inspect 1207 --frame 7 --trace 1207 --csv "$(ProgramPath "$WORK/trace.csv")")
        CODE=0
        ;;
    inspect-unparsed)
        # An extension Mesa offers and glslang does not know: the set checks as before
        sed -i '1a #extension GL_MESA_shader_integer_functions : require' "$DIR/tfvs.fx"
        FRAMES=3
        CODE=0
        ;;
    clean)
        CODE=0
        FRAMES=30
        ;;
    gl-3.1 | gl-3.0)
        export MESA_GL_VERSION_OVERRIDE="${CASE#gl-}"
        [ "$CASE" = gl-3.1 ] && export MESA_GL_VERSION_OVERRIDE=3.1COMPAT MESA_GLSL_VERSION_OVERRIDE=140
        [ "$CASE" = gl-3.0 ] && export MESA_GLSL_VERSION_OVERRIDE=130
        EXPECT=("error||-|-|the GL context is version '${CASE#gl-}"
            "error||-|-|zuna's sets need GLSL 3.30")
        ;;
    *)
        Fail "no case $CASE"
        ;;
    esac
}

# The inspect's set with its "// FAULT" line replaced by the statements given
PutInspectFault()
{
    sed -i "s|^    // FAULT\$|    $1|" "$DIR/tfvs.fx"
}

# A library the case preloads into the program alone (the driver's stand-in)
PRELOAD=""

# NOTE: under Wine the GL runs on the host, where Wine turns a fault in the driver
# into a call that failed: a preloaded driver's crash never reaches the program.
# So a copy of the program takes opengl32's functions from a library of the test's
# own, which crashes on the Windows side (crash_in_gl_dll.cpp); only the name of
# the library imported differs, which is as long as opengl32's.
CrashingWindowsCopy()
{
    local copy="$WORK/crashing"
    mkdir -p "$copy"
    python3 - "$PROGRAM" "$copy" << 'PY' || return 1
import re, subprocess, sys
program, copy = sys.argv[1:3]
data = open(program, "rb").read()
if data.count(b"OPENGL32.dll\0") != 1:
    sys.exit("the program names OPENGL32.dll %d times" % data.count(b"OPENGL32.dll\0"))
listing = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True, text=True,
                         check=True).stdout
names, inside = [], False
for line in listing.splitlines():
    if line.strip().startswith("DLL Name:"):
        inside = line.split(":", 1)[1].strip().upper() == "OPENGL32.DLL"
        continue
    entry = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\w+)$", line)
    if inside and entry:
        names.append(entry.group(1))
if "wglGetProcAddress" not in names:
    sys.exit("the program does not import wglGetProcAddress")
with open(copy + "/exports.def", "w") as exports:
    exports.write("EXPORTS\n")
    for name in names:
        exports.write("    %s=%s\n" % (name, "CrashingGetProcAddress" if name == "wglGetProcAddress" else "opengl32." + name))
open(copy + "/zuna-check.exe", "wb").write(data.replace(b"OPENGL32.dll\0", b"CRASH_GL.dll\0"))
PY
    x86_64-w64-mingw32-g++-posix -shared -O1 -static -o "$copy/CRASH_GL.dll" \
        "$HERE/../../support/drivers/crash_in_gl_dll.cpp" "$copy/exports.def" || return 1
    PROGRAM="$copy/zuna-check.exe"
}
Run()
{
    if [ -n "$PRELOAD" ]; then
        LD_PRELOAD="$PRELOAD" RunProgram "$PROGRAM" "$@"
    else
        RunProgram "$PROGRAM" "$@"
    fi
}

# The JSON holds the expected findings, and no others of severity error or
# warning unless expected; the text form has the same finding lines
Judge()
{
    python3 - "$WORK/out.json" "$WORK/out.txt" "$DIR_ARG" "$SEP" "$FRAMES" "$CASE" "$ERRORS" "${EXPECT[@]}" << 'PY'
import json, re, sys
json_path, text_path, set_dir, sep, frames, case, errors = sys.argv[1:8]
def timeless(text):
    # The text and the JSON come from two runs: their times differ
    return re.sub(r"[0-9]+(\.[0-9]+)? (ms|times)", "# \\2", text)
expected = sys.argv[8:]
report = json.load(open(json_path, encoding="utf-8"))
text = open(text_path, encoding="utf-8").read().replace("\r", "").splitlines()
failed = 0
def check(what, ok):
    global failed
    print(("PASS: " if ok else "FAIL: ") + what)
    failed += not ok
if case != "no-display":
    check("the JSON names the renderer and the GL version", bool(report["gl"]["renderer"]) and bool(report["gl"]["version"]))
found = report["findings"]
for row in expected:
    severity, name, line, column, part = row.split("|", 4)
    file = set_dir + sep + name if name else set_dir
    def matches(f):
        return (f["severity"] == severity and f["file"] == file and part in f["text"] and
                f["line"] == (None if line == "-" else int(line)) and
                f["column"] == (None if column == "-" else int(column)))
    hits = [f for f in found if matches(f)]
    check("a finding %s" % row, len(hits) == 1 or (len(hits) > 0 and line == "-"))
    if hits:
        f = hits[0]
        where = f["file"] + "".join(":%d" % n for n in (f["line"], f["column"]) if n is not None)
        check("the text form prints it as %s: %s: ..." % (where, severity),
              any(timeless(t).startswith(timeless("%s: %s: %s" % (where, severity, f["text"]))) for t in text))
if errors != "-":
    check("%s errors in all (%d)" % (errors, report["errors"]), report["errors"] == int(errors))
if not expected:
    check("no finding at all (%d)" % len(found), len(found) == 0)
    check("the frames ran: %s of %s" % (report["frames_run"], frames), report["frames_run"] == int(frames))
summary = [t for t in text if t.startswith("zuna-check: ")]
check("one summary line with the counts", len(summary) == 1 and
      ("%d error" % report["errors"]) in summary[0] and ("%d warning" % report["warnings"]) in summary[0])
if failed:
    print("--- findings:")
    for t in text:
        print(t)
sys.exit(1 if failed else 0)
PY
}

ArgumentCases()
{
    local args status
    for args in "" "--frames" "--frames 0 $DIR_ARG" "--frames x $DIR_ARG" "--bogus $DIR_ARG" "$DIR_ARG $DIR_ARG" \
        "$DIR_ARG${SEP}tfvs.fx" "--inspect 5 $DIR_ARG" "--frame 3 $DIR_ARG" "--inspect 1048576 --frame 3 $DIR_ARG" \
        "--inspect x --frame 3 $DIR_ARG" "--inspect -1 --frame 3 $DIR_ARG" "--inspect 5 --frame 0 $DIR_ARG" \
        "--inspect 5 --frame 9 --frames 3 $DIR_ARG" "$DIR_ARG --inspect"; do
        # shellcheck disable=SC2086
        Run $args > "$WORK/out.txt" 2> "$WORK/err.txt"
        status=$?
        Check "'$args' exits 2 ($status)" [ "$status" -eq 2 ]
        Check "'$args' prints nothing on standard output" [ ! -s "$WORK/out.txt" ]
        Check "'$args' gives one line with the usage on standard error" \
            [ "$(grep -c 'zuna-check: .*; usage: zuna-check DIR \[--frames N\] \[--json\]' "$WORK/err.txt")" -eq 1 ]
    done
    # A short option is an option too, not a second DIR
    Run -x "$DIR_ARG" > "$WORK/out.txt" 2> "$WORK/err.txt"
    Check "'-x' is named as an unknown option" grep -q "^zuna-check: unknown option -x;" "$WORK/err.txt"
}

# After the shared trap has ended the X server and Wine prefix, Finish gives the count
AtExit Finish
# SIGTERM once the first progress line is out: the findings so far, with one error
# saying so, the summary, and exit 1 (natively: under Wine the signal goes to wine)
SignalCase()
{
    "$PROGRAM" "$DIR_ARG" --frames 600 > "$WORK/out.txt" 2> "$WORK/err.txt" &
    local pid=$! status
    Started "$pid"
    WaitFor 300 grep -q '^frame [0-9]* of 600' "$WORK/err.txt"
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    Check "ended by SIGTERM: exit 1 ($status)" [ "$status" -eq 1 ]
    Check "one error says that the check was ended, after how many frames" \
        [ "$(grep -c "^$DIR_ARG: error: the check was ended by a request to end (SIGTERM, or the console closed) after [0-9]* of 600 frames: these are the findings so far$" "$WORK/out.txt")" -eq 1 ]
    Check "the summary follows, with the frames run" \
        grep -q "^zuna-check: $DIR_ARG: 1 error, 0 warnings, [0-9]* of 600 frames run$" "$WORK/out.txt"
    Check "and says how the frames ended" grep -q "^  frames: ended after [0-9]* of 600: ended by a request to end" "$WORK/out.txt"
}

StartTest "check-$CASE-$(basename "$SET_DIR")"
DIR="$WORK/set"
[ "$CASE" = backslash-in-path ] && DIR="$WORK/k\\set"
mkdir -p "$DIR"
cp "$SET_DIR"/*.fx "$DIR/"
DIR_ARG="$(ProgramPath "$DIR")"
ABSOLUTE_ARG="$DIR_ARG"
# The folder as the go-there command names it, quoted for the build's shell
GO_DIR="$DIR_ARG"
[ "$KIND" = wine ] && GO_DIR="\"$DIR_ARG\""
SEP=/
[ "$KIND" = wine ] && SEP='\'
if [ "$CASE" = arguments ]; then
    ArgumentCases
    exit
fi
if [ "$CASE" = signal ]; then
    SignalCase
    exit
fi
Case

Run "$DIR_ARG" --frames "$FRAMES" "${EXTRA_ARGS[@]}" > "$WORK/out.txt" 2> "$WORK/err.txt"
STATUS=$?
Run "$DIR_ARG" --frames "$FRAMES" --json > "$WORK/out.json" 2> "$WORK/err_json.txt"
JSON_STATUS=$?
# CODE - : the fault's other findings decide, the same with and without --json
if [ "$CODE" = - ]; then
    Check "the same exit status with and without --json ($STATUS, $JSON_STATUS)" [ "$STATUS" -eq "$JSON_STATUS" ]
else
    Check "exit status $CODE ($STATUS, and $JSON_STATUS with --json)" [ "$STATUS" -eq "$CODE" -a "$JSON_STATUS" -eq "$CODE" ]
fi
# Progress from the frames that ran: lines 'frame I of N' with I rising, the last
# at the last frame run
RAN="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["frames_run"])' "$WORK/out.json" 2> /dev/null)"
Progress()
{
    python3 - "$WORK/err.txt" "$FRAMES" "${RAN:-x}" << 'PY'
import re, sys
path, frames, ran = sys.argv[1:4]
shown = [int(m.group(1)) for m in (re.match(r"frame (\d+) of %s(?:, .*)?$" % frames, line.rstrip("\r\n"))
                                   for line in open(path, encoding="utf-8", errors="replace")) if m]
# A frame that runs long gives lines "frame I of N, frame I+1 running for S s" too; a
# run ended early may end within a second of its last line, which then waits
ended_early = ran.isdigit() and 0 < int(ran) < int(frames)
sys.exit(0 if ran.isdigit() and shown == sorted(shown) and
         (all(n <= int(ran) for n in shown) if ended_early else
          shown[-1:] == [int(ran)] if int(ran) > 0 else all(n == 0 for n in shown)) else 1)
PY
}
Check "progress on standard error: 'frame I of $FRAMES, ...' rising to ${RAN:-?}" Progress
Check "the findings" Judge
if [ "$CASE" = driver-crash ]; then
    CRASH="the driver crashed (access violation) while running frame 2's update pass, ctrl_prog (tfvs.fx)"
    Check "the text ends with the summary, saying how the frames ended" \
        [ "$(tr -d '\r' < "$WORK/out.txt" | tail -n 1)" = "  frames: ended after 1 of 4: $CRASH" ]
    Check "standard error's last line names the crash" \
        [ "$(tr -d '\r' < "$WORK/err.txt" | tail -n 1)" = "zuna-check: $CRASH" ]
    Check "the JSON is one whole object that a JSON parser takes" python3 -m json.tool "$WORK/out.json" "$WORK/parsed.json"
    Check "on one line" [ "$(wc -l < "$WORK/out.json")" -eq 1 ]
    Check "saying how it ended" python3 - "$WORK/out.json" "$CRASH" << 'PY'
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
sys.exit(0 if report["dynamics"] == {"ended_early": sys.argv[2]} and report["frames_run"] == 1 else 1)
PY
    Check "--report wrote the page, with the crash on it" grep -q "the driver crashed (access violation) while running frame 2" "$WORK/report.html"
fi
if [ "$CASE" = nan-one-particle ]; then
    # Every frame from the seed on, each particle's three streams; 777's nextpos.y NaN from frame 5
    Check "--csv holds every frame's streams of particles 5 and 777" python3 - "$WORK/trace.csv" "$FRAMES" << 'PY'
import csv, struct, sys
rows = list(csv.DictReader(open(sys.argv[1])))
frames = int(sys.argv[2])
keys = sorted((int(r["frame"]), int(r["particle"]), r["stream"]) for r in rows)
want = sorted((f, p, s) for f in range(frames + 1) for p in (5, 777) for s in ("nextpos", "nextacc", "nextstate"))
bad = [int(r["frame"]) for r in rows if r["particle"] == "777" and r["stream"] == "nextpos"
       and int(r["y_bits"], 16) & 0x7F800000 == 0x7F800000]
# The decimals read back to the bits
exact = all(struct.unpack("<I", struct.pack("<f", float(r[c])))[0] == int(r[c + "_bits"], 16)
            for r in rows for c in "xyzw" if int(r[c + "_bits"], 16) & 0x7F800000 != 0x7F800000)
others = [r for r in rows if r["particle"] == "5" and any(int(r[c + "_bits"], 16) & 0x7F800000 == 0x7F800000 for c in "xyzw")]
# A NaN or an infinity by its bits, alike on both builds: "nan" or "-nan" by the sign bit
def Named(bits):
    sign = "-" if bits & 0x80000000 else ""
    return sign + ("nan" if bits & 0x007FFFFF else "inf")
named = all(r[c] == Named(int(r[c + "_bits"], 16)) for r in rows for c in "xyzw"
            if int(r[c + "_bits"], 16) & 0x7F800000 == 0x7F800000)
print("rows:", len(rows), "first NaN frame of 777:", bad[:1], "exact:", exact, "particle 5 bad:", len(others),
      "NaN named by its bits:", named, set(r["y"] for r in rows if r["particle"] == "777" and r["stream"] == "nextpos"
                                          and int(r["frame"]) >= 5))
sys.exit(0 if keys == want and bad[:1] == [5] and bad == list(range(5, frames + 1)) and exact and not others and named
         else 1)
PY
fi
if [[ "$CASE" == inspect-* ]] && [ ${#EXPECT[@]} -gt 1 ]; then
    # The inspect's error is on the report's page too
    INSPECT_ERROR="${EXPECT[1]##*|}"
    Check "--report's page holds '$INSPECT_ERROR'" grep -qF "$INSPECT_ERROR" "$WORK/report.html"
fi
if [ "$CASE" = inspect-unparsed ]; then
    Check "one line says why tfvs.fx cannot be inspected, and the JSON says so" \
        python3 - "$WORK/out.txt" "$WORK/out.json" "$DIR_ARG$SEP" << 'PY'
import json, sys
text_path, json_path, prefix = sys.argv[1:4]
said = [l for l in open(text_path, encoding="utf-8").read().replace("\r", "").splitlines()
        if l.startswith("  inspect: %stfvs.fx cannot be inspected: " % prefix) and "GL_MESA_shader_integer_functions" in l]
report = json.load(open(json_path, encoding="utf-8"))
sys.exit(0 if len(said) == 1 and report["inspectable"] is False and
         "GL_MESA_shader_integer_functions" in report["why_not_inspectable"] else 1)
PY
fi
if [ "$CASE" = inspect-closed-form ]; then
    Run "$DIR_ARG" --frames "$FRAMES" --json --inspect 1207 --frame 7 > "$WORK/inspect.json" 2> /dev/null
    # Every statement as it ran for particle 1207 at frame 7 (the frame is state.w + 1),
    # with the value it must give; calls one deeper, the branch not taken not shown,
    # the outputs last, the trace's bits, in the text and the JSON alike
    Check "--inspect shows every statement's value, in order, and the trace's outputs" \
        python3 - "$WORK/out.txt" "$WORK/inspect.json" "$WORK/trace.csv" "$DIR_ARG$SEP" << 'PY'
import csv, json, re, struct, sys
text_path, json_path, csv_path, prefix = sys.argv[1:5]
file = prefix + "tfvs.fx"
text = [l.rstrip("\r\n") for l in open(text_path, encoding="utf-8")]
inspect = json.load(open(json_path, encoding="utf-8"))["inspect"]
ok = True
def fail(what):
    global ok
    ok = False
    print("FAIL:", what)
def F(v):
    return "%.9g (bits %08x)" % (v, struct.unpack("<I", struct.pack("<f", v))[0])
def I(v):
    return "%d (bits %08x)" % (v, v)
def parse(line):
    m = re.match(re.escape(file) + r":(\d+):(\d+): ( *)(.*?)(?: -> (.*))?$", line)
    return (int(m.group(1)), len(m.group(3)) // 2, m.group(5)) if m else None
for form, lines in (("text", [l for l in text if l.startswith(file + ":") and ": error: " not in l]),
                    ("json", inspect["lines"])):
    entries = [parse(l) for l in lines]
    if None in entries:
        fail("%s: a line not FILE:LINE:COL: text -> value" % form)
        continue
    want = [(23, 0, F(7)), (24, 0, F(1207)), (25, 0, F(3.5)), (26, 0, I(3)), (27, 0, F(0))]
    total = 0.0
    for i in range(3):
        want += [(17, 1, F(2.0 * i)), (18, 1, F(2.0 * i)), (29, 0, F(total + 2.0 * i))]
        total += 2.0 * i
    want += [(33, 0, F(6.25))]
    at = 0
    for entry in entries:
        if at < len(want) and entry == want[at]:
            at += 1
    if at != len(want):
        fail("%s: statement %s not met in order, as %s" % (form, want[at], [e for e in entries if e[0] == want[at][0]]))
    conditions = [e[2] for e in entries if e[0] == 28 and e[2] in ("true", "false")]
    if conditions != ["true", "true", "true", "false"]:
        fail("%s: the loop's condition each time: %s" % (form, conditions))
    if [e[2] for e in entries if e[0] == 30 and e[2] in ("true", "false")] != ["false"]:
        fail("%s: the if's condition" % form)
    if any(e[0] == 31 for e in entries):
        fail("%s: sum = -1.0, never reached, is shown" % form)
    # The outputs last, as the trace read them at frame 7
    rows = {r["stream"]: r for r in csv.DictReader(open(csv_path)) if r["frame"] == "7" and r["particle"] == "1207"}
    outputs = [l for l in lines[-3:]]
    for stream, line in zip(("nextpos", "nextacc", "nextstate"), outputs):
        bits = " ".join(rows[stream][c + "_bits"] for c in "xyzw")
        if stream not in line or ("(bits %s), as the real run wrote it" % bits) not in line:
            fail("%s: output %s is not the trace's %s: %s" % (form, stream, bits, line))
if not inspect["outputs_equal"] or inspect["error"] is not None or inspect["particle"] != 1207 or inspect["frame"] != 7:
    fail("json: %s" % {k: inspect[k] for k in ("outputs_equal", "error", "particle", "frame")})
if "inspect: its outputs are the real run's, bit for bit" not in text:
    fail("text: the outputs are not said to be the real run's")
sys.exit(0 if ok else 1)
PY
    # Then the draw of frame 7 for the particle: rendervs.fx on frame 7's state (the
    # trace's), rendergs.fx passing its point on, what it emitted the vertex stage's
    Check "--inspect then shows the draw's stages, each value the one frame 7's state gives" \
        python3 - "$WORK/out.txt" "$WORK/inspect.json" "$WORK/trace.csv" "$DIR_ARG$SEP" << 'PY'
import csv, json, re, struct, sys
text_path, json_path, csv_path, prefix = sys.argv[1:5]
text = [l.rstrip("\r\n") for l in open(text_path, encoding="utf-8")]
stages = json.load(open(json_path, encoding="utf-8"))["inspect"].get("draw_stages", [])
ok = True
def fail(what):
    global ok
    ok = False
    print("FAIL:", what)
def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]
def bits(v):
    return "%08x" % struct.unpack("<I", struct.pack("<f", v))[0]
def value(line):
    m = re.search(r" -> .*\(bits ([0-9a-f ]+)\)$", line)
    return m.group(1).split() if m else None
row = {r["stream"]: r for r in csv.DictReader(open(csv_path)) if r["frame"] == "7" and r["particle"] == "1207"}["nextpos"]
x, y, w = (struct.unpack("<f", bytes.fromhex(row[c + "_bits"])[::-1])[0] for c in "xyw")
# pos.xy * 1.6 - 0.5, the driver free to fuse the multiply and the add
def placed(p):
    return {bits(f32(f32(p * f32(1.6)) - 0.5)), bits(f32(p * f32(1.6) - 0.5))}
# 0.5 + 0.05 * pos.w is 0.8125 either way for pos.w 6.25
colour = [bits(f32(f32(c) * 0.8125)) for c in (0.4, 0.7, 1.0)]
after = text.index("inspect: its outputs are the real run's, bit for bit") if \
    "inspect: its outputs are the real run's, bit for bit" in text else -1
heads = [re.escape("inspect: particle 1207 in the draw of frame 7: rendervs.fx, as the driver ran its instrumented "
                   "copy: ") + r"[0-9,]+ records$",
         re.escape("inspect: particle 1207's point in the draw of frame 7: rendergs.fx, as the driver ran its "
                   "instrumented copy: ") + r"[0-9,]+ records; it emitted 1 point$"]
blocks = []
at = after + 1
for head, name in zip(heads, ("rendervs.fx", "rendergs.fx")):
    if after < 0 or at >= len(text) or not re.match(head, text[at]):
        fail("the %s heading is not where the update's lines end: %s" % (name, text[at:at + 1]))
        blocks.append([])
        continue
    at += 1
    block = []
    while at < len(text) and text[at].startswith(prefix + name + ":"):
        block.append(text[at][len(prefix):])
        at += 1
    blocks.append(block)
vertex, geometry = blocks
print("\n".join(vertex + geometry))
def check(form, lines, want):
    got = [(l.split(" -> ")[0], value(l)) for l in lines]
    if len(got) != len(want):
        fail("%s: %d lines, %d wanted: %s" % (form, len(got), len(want), lines))
        return
    for (place, bits_got), (want_place, want_bits) in zip(got, want):
        if place != want_place or not want_bits(bits_got):
            fail("%s: %s -> %s" % (form, place, bits_got))
position = lambda b: b is not None and b[0] in placed(x) and b[1] in placed(y) and b[2:] == ["00000000", "3f800000"]
coloured = lambda b: b == colour
none = lambda b: b is None
check("rendervs.fx", vertex, [
    ("rendervs.fx:8:5: gl_Position = vec4(pos.xy * 1.6 - 0.5, 0.0, 1.0);", position),
    ("rendervs.fx:9:5: v_colour = vec3(0.4, 0.7, 1.0) * (0.5 + 0.05 * pos.w);", coloured),
    ("rendervs.fx:4:10: v_colour", coloured),
    ("rendervs.fx:8:5: gl_Position", position)])
position_emitted = lambda b: b == value(vertex[-1]) if vertex else False
check("rendergs.fx", geometry, [
    ("rendergs.fx:9:5: gl_Position = gl_in[0].gl_Position;", position_emitted),
    ("rendergs.fx:10:5: g_colour = v_colour[0];", coloured),
    ("rendergs.fx:11:5: EmitVertex();", none),
    ("rendergs.fx:5:10: g_colour", coloured),
    ("rendergs.fx:9:5: gl_Position", position_emitted),
    ("rendergs.fx:12:5: EndPrimitive();", none)])
want = [(prefix + "rendervs.fx", "vertex", vertex, None), (prefix + "rendergs.fx", "geometry", geometry, 1)]
got = [(s["file"], s["stage"], [l[len(prefix):] for l in s["lines"]], s["emitted"]) for s in stages]
if got != want:
    fail("json: the draw's stages are not the text's: %s" % got)
sys.exit(0 if ok else 1)
PY
fi
