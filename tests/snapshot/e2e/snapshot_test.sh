#!/bin/bash
# zuna-snapshot end to end, each case on an X server of its own:
#   snapshot_test.sh arguments PROGRAM           the bad-argument table, with no display at all
#   snapshot_test.sh repeatable PROGRAM          frame 30 twice, byte for byte; frame 31 differs
#   snapshot_test.sh golden PROGRAM GOLDEN.png   frame 60 of data/ against the committed picture
#                                                (skipped, 77, on a renderer other than GOLDEN.renderer's)
#   snapshot_test.sh orientation PROGRAM         a set drawn in the upper left shows there
#   snapshot_test.sh unlinked PROGRAM            sets that do not link: exit 1, one line, no picture
#   snapshot_test.sh wine PROGRAM PROGRAM.exe    the Windows build under Wine: the same pixels
#   snapshot_test.sh long_chain PROGRAM [PROGRAM.exe]  a chain of 100,000 statements builds and
#                                                draws natively; the Windows build reserves
#                                                the same stack
#   snapshot_test.sh watched PROGRAM [PROGRAM.exe]  sets no driver gets through: exit 1 and
#                                                a line naming the file or the frame and pass
# Needs DATA_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

CASE="$1"
PROGRAM="${2:-}"
HERE="$(cd "$(dirname "$0")" && pwd)"
KIND=native
[ "$CASE" = wine ] && KIND=wine
source "$HERE/../../support/e2e_lib.sh"

WORK="$WORK_DIR/$CASE"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

# Mean PICTURE [CROP]: the mean grey level, from 0 to 1, of the picture or a part of it
Mean()
{
    convert "$1" ${2:+-crop "$2"} -colorspace Gray -format "%[fx:mean]" info: 2> /dev/null
}

USAGE_TEXT="usage: zuna-snapshot DIR N OUT.png"

# Run ARGS...: the program here, natively or under Wine, standard output to run.out and
# standard error to run.err, both without CR; the exit status in STATUS
Run()
{
    RunProgram "$PROGRAM" "$@" > run.crlf.out 2> run.crlf.err
    STATUS=$?
    tr -d '\r' < run.crlf.out > run.out
    tr -d '\r' < run.crlf.err > run.err
}

# BadArguments REASON ARGS...: exit status 2, one line on standard error naming the
# reason and the usage, nothing on standard output, nothing made
BadArguments()
{
    local reason="$1"
    shift
    local lines
    if [ "$KIND" = wine ]; then
        Run "$@"
    else
        DISPLAY="" Run "$@"
    fi
    lines="$(wc -l < run.err)"
    Check "[$reason] exits 2 (got $STATUS)" [ "$STATUS" -eq 2 ]
    Check "[$reason] prints one line on standard error (got $lines)" [ "$lines" -eq 1 ]
    Check "[$reason] and nothing on standard output" [ ! -s run.out ]
    Check "[$reason] names it" grep -qF -- "$reason" run.err
    Check "[$reason] says how to call it" grep -qF -- "$USAGE_TEXT" run.err
    Check "[$reason] makes no file" [ -z "$(ls out.* f_*.* 2> /dev/null)" ]
}

BadArgumentTable()
{
    mkdir -p shaders a_directory.png
    cp "$DATA_DIR"/*.fx shaders/
    echo "not a directory" > a_file
    BadArguments "too few arguments"
    BadArguments "too few arguments" shaders 3
    BadArguments "too many arguments" shaders 3 f_%d.png 1 extra
    BadArguments "N must be a whole number from 1 to 2147483647: '0' is less than 1" shaders 0 out.png
    BadArguments "N must be a whole number from 1 to 2147483647: '-5' is less than 1" shaders -5 out.png
    BadArguments "N must be a whole number from 1 to 2147483647: 'ten' is not written in digits" shaders ten out.png
    BadArguments "N must be a whole number from 1 to 2147483647: '3.5' has a point" shaders 3.5 out.png
    BadArguments "N must be a whole number from 1 to 2147483647: '2147483648' is more than 2147483647" shaders 2147483648 out.png
    BadArguments "N must be a whole number from 1 to 2147483647: '99999999999999999999' is more than 2147483647" shaders 99999999999999999999 out.png
    BadArguments "DIR is not a directory: no_such_folder" no_such_folder 3 out.png
    BadArguments "DIR is not a directory: a_file" a_file 3 out.png
    BadArguments "OUT cannot be created" shaders 3 no_such_folder/out.png
    BadArguments "no_such_folder/out.png: No such file or directory" shaders 3 no_such_folder/out.png
    BadArguments "OUT cannot be created" shaders 3 a_directory.png
    BadArguments "a_directory.png: Is a directory" shaders 3 a_directory.png
    BadArguments "OUT does not end in .png: 'out.jpg'" shaders 3 out.jpg
    BadArguments "PATTERN does not end in .png: 'f_%d.gif'" shaders 3 f_%d.gif 1
    BadArguments "K is more than N: 4 > 3" shaders 3 f_%d.png 4
    BadArguments "PATTERN needs one %d or %0Wd" shaders 3 f.png 1
    # What is no file the user may write is left as it was: a FIFO (held open both
    # ways, so that a wrong open would not wait) and a read-only picture
    rm -f a_fifo.png read_only.png
    mkfifo a_fifo.png
    exec 3<> a_fifo.png
    echo "an older picture" > read_only.png
    chmod 444 read_only.png
    local fifo_is="it is a FIFO (a named pipe), not a file"
    [ "$KIND" = wine ] && fifo_is="it is a pipe, not a file"
    BadArguments "a_fifo.png: $fifo_is" shaders 3 a_fifo.png
    BadArguments "read_only.png: it is read-only" shaders 3 read_only.png
    Check "the FIFO is left a FIFO" [ -p a_fifo.png ]
    Check "the read-only picture is left as it was" [ "$(cat read_only.png)" = "an older picture" ]
    exec 3<&-
}

# DidNotLink PROGRAM_NAME SET ARGS...: exit 1, the build's lines on standard output and
# after them nothing, one line on standard error naming the program and zuna-check SET,
# and no picture
DidNotLink()
{
    local name="$1" set="$2"
    shift 2
    Run "$@"
    Check "[$set $*] exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "[$set $*] one line on standard error" [ "$(wc -l < run.err)" -eq 1 ]
    Check "[$set $*] it names $name and zuna-check" \
        grep -q "^zuna-snapshot: $name .*did not link.*zuna-check $set" run.err
    Check "[$set $*] the build's lines are on standard output" [ "$(grep -c "glLinkProgram -> glGetError=" run.out)" -eq 2 ]
    Check "[$set $*] the link log among them" grep -q "^\[glGetProgramInfoLog\]" run.out
    Check "[$set $*] the build is the last thing on standard output" [ "$(tail -n 1 run.out | cut -d= -f1)" = "DEBUG render_prog" ]
    Check "[$set $*] no picture" [ -z "$(ls out.* f_*.* 2> /dev/null)" ]
}

# LongChain LINES: long_chain/, data/ with a chained update of LINES statements
LongChain()
{
    mkdir -p long_chain
    cp "$DATA_DIR"/*.fx long_chain/
    ChainedUpdate "$1" < "$DATA_DIR/tfvs.fx" > long_chain/tfvs.fx
    Check "the chain of $1 statements is in place" [ "$(grep -c "^k = k" long_chain/tfvs.fx)" -eq "$1" ]
    Check "and its result is kept" grep -q "nextstate.z += k" long_chain/tfvs.fx
}

# HostileSets: copies of data/ that no driver gets through: never_ends/ (an update
# that loops for ever), strips/ (256 full-view triangle-strip vertices a point),
# blow_up/ (a macro that doubles forty times)
HostileSets()
{
    mkdir -p never_ends strips blow_up
    cp "$DATA_DIR"/*.fx never_ends/
    cp "$DATA_DIR"/*.fx strips/
    cp "$DATA_DIR"/*.fx blow_up/
    cat > never_ends/tfvs.fx << 'EOF'
#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
void main()
{
    // Nested: llvmpipe cuts a single loop short, and a frame of one returned in about 30 s
    float k = pos.x;
    for (int i = 0; i < 2000000000; i++) {
        for (int j = 0; j < 2000000000; j++) {
            k = k * 1.0000001 + 1e-7;
            if (k > 1e30)
                k = pos.y;
        }
    }
    nextpos = vec4(pos.xyz, k);
    nextacc = acc;
    nextstate = state;
}
EOF
    cat > strips/rendergs.fx << 'EOF'
#version 330
layout(points) in;
layout(triangle_strip, max_vertices = 256) out;
void main()
{
    for (int i = 0; i < 256; i++) {
        gl_Position = vec4((i % 2) * 2.0 - 1.0, ((i / 2) % 2) * 2.0 - 1.0, 0.0, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
EOF
    printf '#version 330\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n' > strips/renderfs.fx
    sed -i '1a #define A0 1.0' blow_up/tfvs.fx
    for i in $(seq 1 40); do
        sed -i "$((i + 1))a #define A$i (A$((i - 1)) + A$((i - 1)))" blow_up/tfvs.fx
    done
    sed -i 's/^void main()$/float Blown() { return A40; }\nvoid main()/' blow_up/tfvs.fx
}

# Watched NAME LIMITS LINE ARGS...: with LIMITS (NAME=VALUE ...) in the environment the
# run ends with status 1 and one line on standard error matching LINE
Watched()
{
    local name="$1" limits="$2" line="$3"
    shift 3
    # shellcheck disable=SC2086
    [ -z "$limits" ] || export $limits
    Run "$@"
    unset ZUNA_TIME_LIMIT ZUNA_MEMORY_LIMIT
    echo "[$name] standard error: $(cat run.err)"
    Check "[$name] exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "[$name] with one line on standard error" [ "$(wc -l < run.err)" -eq 1 ]
    Check "[$name] that says what was running" grep -qE "^zuna-snapshot: $line" run.err
}

case "$CASE" in
arguments)
    # Without a display any window work would fail with status 1, so status 2 shows none was tried
    BadArgumentTable
    ;;

repeatable)
    StartTestXvfb
    Check "frame 30 is written" Snapshot a "$DATA_DIR" 30 a.png
    Check "and again" Snapshot b "$DATA_DIR" 30 b.png
    Check "two runs give the same bytes" cmp a.png b.png
    Check "an 8-bit RGB PNG of 1280 x 720" \
        [ "$(identify -format '%m %w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' a.png)" = "PNG 1280 720 8 2" ]
    LIT="$(Mean a.png)"
    echo "mean grey of frame 30: $LIT"
    Check "the galaxy shows" Above "$LIT" 0.02
    # The numbered form runs the same frames, so its frame 30 is the same picture
    mkdir frames
    Check "frames 1 to 31 are written, numbered" Snapshot frames "$DATA_DIR" 31 frames/f_%02d.png 1
    Check "31 files" [ "$(ls frames | wc -l)" -eq 31 ]
    Check "the numbered frame 30 is frame 30" cmp a.png frames/f_30.png
    CHANGED="$(Differing a.png frames/f_31.png)"
    echo "pixels that differ from frame 30 to 31: $CHANGED"
    Check "frame 31 differs from frame 30" [ "${CHANGED:-0}" -gt 1000 ]
    # Made again over an older, longer picture, as the golden one is remade: only the new one is left
    cat frames/f_31.png frames/f_31.png > again.png
    Check "frame 30 is written over an older picture" Snapshot again "$DATA_DIR" 30 again.png
    Check "and the file holds frame 30 alone" cmp a.png again.png
    ;;

golden)
    GOLDEN="$3"
    StartTestXvfb
    # The golden picture holds on the renderer it was made on, named beside it; another rounds differently
    MADE_ON="$(cat "${GOLDEN%.png}.renderer")"
    RENDERER="$(glxinfo -B 2> /dev/null | sed -n 's/^OpenGL renderer string: //p')"
    Check "the renderer is named" [ -n "$RENDERER" ]
    if [ -n "$RENDERER" ] && [ "$RENDERER" != "$MADE_ON" ]; then
        echo "SKIP: the golden picture was made on $MADE_ON, and this renderer is $RENDERER"
        StopXvfb
        exit 77
    fi
    Check "frame 60 is written" Snapshot fresh "$DATA_DIR" 60 fresh.png
    DIFFERING="$(Differing "$GOLDEN" fresh.png)"
    echo "pixels that differ from the golden picture: $DIFFERING"
    # Tolerance: none. The picture follows bit for bit from the seed and the shaders, and
    # on the Mesa llvmpipe that made the golden picture every run matches it exactly, so
    # any pixel off is a real change. Another llvmpipe version may round differently and
    # move points by a pixel; then look at fresh.png and, if it is right, make the golden
    # picture anew with: tools/snapshot data 60 tests/snapshot/golden/data_frame60.png
    # and its renderer, as glxinfo -B names it, into tests/snapshot/golden/data_frame60.renderer
    Check "frame 60 matches the golden picture exactly" [ "${DIFFERING:-1}" = 0 ]
    ;;

orientation)
    # Every particle lands in the upper left quarter of the view, in white
    mkdir quarter
    cat > quarter/tfvs.fx << 'EOF'
#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
void main() { nextpos = pos; nextacc = acc; nextstate = state; }
EOF
    cat > quarter/rendervs.fx << 'EOF'
#version 330
// 1024 x 1024 points over x in [-1, 0) and y in [0, 1): more than one a pixel
void main()
{
    gl_Position = vec4(-1.0 + float(gl_VertexID % 1024) / 1024.0, float(gl_VertexID / 1024) / 1024.0, 0.0, 1.0);
}
EOF
    : > quarter/rendergs.fx
    cat > quarter/renderfs.fx << 'EOF'
#version 330
out vec4 colour;
void main() { colour = vec4(1.0); }
EOF
    StartTestXvfb
    Check "frame 1 of the quarter set is written" Snapshot quarter quarter 1 quarter.png
    for part in "upper_left 640x360+0+0 1" "upper_right 640x360+640+0 0" \
        "lower_left 640x360+0+360 0" "lower_right 640x360+640+360 0"; do
        read -r name crop lit <<< "$part"
        MEAN="$(Mean quarter.png "$crop")"
        echo "$name: mean $MEAN"
        if [ "$lit" = 1 ]; then
            Check "$name is white" Above "$MEAN" 0.999
        else
            Check "$name is black" [ "$MEAN" = 0 ]
        fi
    done
    ;;

unlinked)
    UnlinkedSets
    StartTestXvfb
    DidNotLink ctrl_prog broken broken 3 out.png
    DidNotLink "render_prog (rendervs.fx, rendergs.fx, renderfs.fx)" mismatched mismatched 3 f_%d.png 1
    ;;

wine)
    NATIVE="$PROGRAM"
    PROGRAM="$3"
    StartTestXvfb
    WinePrefix "-$CASE"
    BadArgumentTable
    UnlinkedSets
    DidNotLink "render_prog" mismatched mismatched 3 out.png
    "$NATIVE" "$DATA_DIR" 30 native.png > native.out 2> native.err
    Check "native frame 30 is written" [ $? -eq 0 ]
    RunProgram "$PROGRAM" "$(ProgramPath "$DATA_DIR")" 30 "$(ProgramPath "$WORK/windows.png")" > windows.out 2> windows.err
    Check "Windows frame 30 is written under Wine" [ $? -eq 0 ]
    Check "the build lines are the same" cmp native.out <(tr -d '\r' < windows.out)
    DIFFERING="$(Differing native.png windows.png)"
    echo "pixels that differ between native and Windows: $DIFFERING"
    Check "native and Windows frame 30 have the same pixels" [ "${DIFFERING:-1}" = 0 ]
    ;;


long_chain)
    # 100,000 statements: far past what an 8 MiB main stack held, and a 1 MiB Windows one.
    # Mesa's shader cache would hand back an earlier run's build without compiling it
    # Its build takes minutes on a busy machine: the time limit is not what is tried here
    export MESA_SHADER_CACHE_DISABLE=true ZUNA_TIME_LIMIT=3600
    LongChain 100000
    StartTestXvfb
    Run long_chain 1 chain.png
    Check "a chain of 100,000 statements builds and draws (got status $STATUS)" [ "$STATUS" -eq 0 ]
    Check "with both programs linked" [ "$(grep -c "glLinkProgram -> glGetError=00000000" run.out)" -eq 2 ]
    Check "and frame 1 written" [ -s chain.png ]
    if [ -n "${3:-}" ]; then
        # Under Wine such a chain's first draw takes many minutes whatever the stack, so
        # what is held there is the reserve itself, in each program's header: 64 MiB,
        # where MinGW's default of 2 MiB crashed a chain of 12,000 within seconds
        for exe in "$(dirname "$3")"/zuna*.exe; do
            reserve="$(x86_64-w64-mingw32-objdump -p "$exe" | awk '$1 == "SizeOfStackReserve" { print $2 }')"
            Check "$(basename "$exe") reserves 64 MiB for its main thread's stack (got 0x$reserve)" \
                [ "$((16#${reserve:-0}))" -eq $((64 << 20)) ]
        done
    fi
    ;;

watched)
    # What a driver cannot get through ends the run with a line saying what was running;
    # each is compiled afresh, never taken from Mesa's shader cache
    export MESA_SHADER_CACHE_DISABLE=true
    HostileSets
    StartTestXvfb
    for kind in native ${3:+wine}; do
        if [ "$kind" = wine ]; then
            KIND=wine
            PROGRAM="$3"
            WinePrefix "-$CASE"
        fi
        Watched "$kind: an update that never ends" "ZUNA_TIME_LIMIT=5" \
            "the driver had not returned after [0-9]+ s while running frame 1's update pass, ctrl_prog \(tfvs.fx\)$" \
            never_ends 1 out.png
        # Long enough for the update pass before it, whose code llvmpipe makes at the first
        # draw; memory held low, as other tests run beside this one
        Watched "$kind: 256 full-view strip vertices a point" "ZUNA_TIME_LIMIT=30 ZUNA_MEMORY_LIMIT=1536" \
            "the driver (had not returned after [0-9]+ s|took more than 1536 MiB) while running frame 1's draw pass, render_prog" \
            strips 1 out.png
        Watched "$kind: a macro doubled forty times" "ZUNA_MEMORY_LIMIT=1536 ZUNA_TIME_LIMIT=60" \
            "the driver (took more than 1536 MiB|crashed.*|aborted) while compiling tfvs.fx$" \
            blow_up 1 out.png
        Check "[$kind] no picture" [ ! -e out.png ]
    done
    ;;
*)
    echo "unknown case $CASE"
    exit 2
    ;;
esac

Finish
