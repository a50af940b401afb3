#!/bin/bash
# zuna-snapshot and tools/snapshot end to end, each case on an X server of its own:
#   snapshot_test.sh arguments PROGRAM           the bad-argument table, with no display at all
#   snapshot_test.sh repeatable PROGRAM          frame 30 twice, byte for byte; frame 31 differs
#   snapshot_test.sh golden PROGRAM GOLDEN.png   frame 60 of data/ against the committed picture
#                                                (skipped, 77, on a renderer other than GOLDEN.renderer's)
#   snapshot_test.sh orientation PROGRAM         a set drawn in the upper left shows there
#   snapshot_test.sh unlinked PROGRAM            sets that do not link: exit 1, one line, no picture
#   snapshot_test.sh wine PROGRAM PROGRAM.exe    the Windows build under Wine: the same pixels
#   snapshot_test.sh tool PROGRAM                tools/snapshot's PNG and GIF forms, its bad arguments, a set
#                                                that does not link
#   snapshot_test.sh long_chain PROGRAM [PROGRAM.exe]  a chain of 100,000 statements builds and
#                                                draws, natively and under Wine
#   snapshot_test.sh watched PROGRAM [PROGRAM.exe]  sets no driver gets through, a crash: exit 1 and
#                                                a line naming the file or the frame and pass
#   snapshot_test.sh mp4                         tools/snapshot --mp4 (skipped, 77, without ffmpeg)
# Needs DATA_DIR, ROOT_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

CASE="$1"
PROGRAM="${2:-}"
HERE="$(cd "$(dirname "$0")" && pwd)"
KIND=native
[ "$CASE" = wine ] && KIND=wine
source "$HERE/../e2e/e2e_lib.sh"

WORK="$WORK_DIR/$CASE"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

# Snapshot NAME ARGS...: runs the program here, standard output to NAME.out; true on exit 0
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
        echo "error: $text"
        return
    fi
    awk -v text="$text" 'BEGIN { print int(text) }'
}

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
    if [ "$KIND" = wine ]; then
        wine "$PROGRAM" "$@" > run.crlf.out 2> run.crlf.err
    else
        "$PROGRAM" "$@" > run.crlf.out 2> run.crlf.err
    fi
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
    BadArguments "N is less than 1: 0" shaders 0 out.png
    BadArguments "N is less than 1: -5" shaders -5 out.png
    BadArguments "N is not a whole number: 'ten'" shaders ten out.png
    BadArguments "N is not a whole number: '3.5'" shaders 3.5 out.png
    BadArguments "N is too large for an int: 2147483648" shaders 2147483648 out.png
    BadArguments "N is too large for an int: 99999999999999999999" shaders 99999999999999999999 out.png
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
}

# ToolRefuses REASON ARGS...: tools/snapshot exits 2 with a line naming the reason
ToolRefuses()
{
    local reason="$1"
    shift
    env -u DISPLAY "$ROOT_DIR/tools/snapshot" "$@" > refused.out 2> refused.err
    local status=$?
    Check "[tools/snapshot $*] exits 2 (got $status)" [ "$status" -eq 2 ]
    Check "[tools/snapshot $*] says on standard error: $reason" grep -qF -- "$reason" refused.err
    Check "[tools/snapshot $*] and nothing on standard output" [ ! -s refused.out ]
}

# UnlinkedSets: broken/ and mismatched/, copies of data/ whose update program and whose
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

# BrighteningSet: brightening/, a set whose whole view brightens by a sixteenth a
# frame, so a picture's mean grey tells which frame it is
BrighteningSet()
{
    mkdir -p brightening
    cat > brightening/tfvs.fx << 'EOF'
#version 330
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 acc;
layout(location = 2) in vec4 state;
out vec4 nextpos;
out vec4 nextacc;
out vec4 nextstate;
void main() { nextpos = pos; nextacc = acc; nextstate = state + vec4(0.0, 0.0, 0.0, 1.0); }
EOF
    cat > brightening/rendervs.fx << 'EOF'
#version 330
layout(location = 2) in vec4 state;
out float brightness;
// 1024 x 1024 points over the whole view, each as bright as its frame count
void main()
{
    gl_Position = vec4(-1.0 + float(gl_VertexID % 1024) / 512.0, -1.0 + float(gl_VertexID / 1024) / 512.0, 0.0, 1.0);
    brightness = clamp(state.w / 16.0, 0.0, 1.0);
}
EOF
    : > brightening/rendergs.fx
    cat > brightening/renderfs.fx << 'EOF'
#version 330
in float brightness;
out vec4 colour;
void main() { colour = vec4(vec3(brightness), 1.0); }
EOF
}

# LongChain LINES: long_chain/, data/ with LINES statements of one chain at the top of the
# update's main, its result kept; the driver's compiler recurses once a statement
LongChain()
{
    mkdir -p long_chain
    cp "$DATA_DIR"/*.fx long_chain/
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
        }' "$DATA_DIR/tfvs.fx" > long_chain/tfvs.fx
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
    # Made again over an older, longer picture, as the golden one is remade: only the new one is left
    cat frames/f_31.png frames/f_31.png > again.png
    Check "frame 30 is written over an older picture" Snapshot again "$DATA_DIR" 30 again.png
    Check "and the file holds frame 30 alone" cmp a.png again.png
    CHANGED="$(Differing a.png frames/f_31.png)"
    echo "pixels that differ from frame 30 to 31: $CHANGED"
    Check "frame 31 differs from frame 30" [ "${CHANGED:-0}" -gt 1000 ]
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
    # picture anew with: tools/snapshot data 60 tests/golden/data_frame60.png
    # and its renderer, as glxinfo -B names it, into tests/golden/data_frame60.renderer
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
    WinePrefix ""
    BadArgumentTable
    UnlinkedSets
    DidNotLink "render_prog" mismatched mismatched 3 out.png
    "$NATIVE" "$DATA_DIR" 30 native.png > native.out 2> native.err
    Check "native frame 30 is written" [ $? -eq 0 ]
    wine "$PROGRAM" "$(winepath -w "$DATA_DIR")" 30 "$(winepath -w "$WORK/windows.png")" > windows.out 2> windows.err
    Check "Windows frame 30 is written under Wine" [ $? -eq 0 ]
    Check "the build lines are the same" cmp native.out <(tr -d '\r' < windows.out)
    DIFFERING="$(Differing native.png windows.png)"
    echo "pixels that differ between native and Windows: $DIFFERING"
    Check "native and Windows frame 30 have the same pixels" [ "${DIFFERING:-1}" = 0 ]
    ;;

tool)
    TOOL="$ROOT_DIR/tools/snapshot"
    StartTestXvfb
    Check "the program writes frame 10" Snapshot direct "$DATA_DIR" 10 direct.png
    # Without a display the tool starts a virtual X server of its own
    env -u DISPLAY "$TOOL" "$DATA_DIR" 10 plain.png > plain.out 2> plain.err
    Check "tools/snapshot writes frame 10" [ $? -eq 0 ]
    Check "the same picture as the program's" cmp direct.png plain.png
    Check "it shows progress on standard error" grep -q "^tools/snapshot: 10 of 10 frames$" plain.err
    Check "and says where it wrote" grep -qx "tools/snapshot: wrote $WORK/plain.png" plain.err
    # The name's ending in any case
    env -u DISPLAY "$TOOL" "$DATA_DIR" 1 UPPER.PNG > upper.out 2> upper.err
    Check "tools/snapshot takes OUT ending in .PNG" [ $? -eq 0 ] && [ -s UPPER.PNG ]

    env -u DISPLAY "$TOOL" --every 10 --gif "$DATA_DIR" 30 preview.gif > gif.out 2> gif.err
    Check "tools/snapshot --every 10 --gif writes a GIF" [ $? -eq 0 ]
    # Away from a terminal, progress comes at each tenth of the frames, not at each frame
    Check "ten progress lines for thirty frames" [ "$(grep -c "^tools/snapshot: [0-9]* of 30 frames$" gif.err)" -eq 10 ]
    FRAMES="$(identify -format '%m %w %h %T %[fx:mean>0.01]\n' preview.gif 2> /dev/null)"
    echo "$FRAMES"
    # 10/60 s is 16.67 hundredths: each frame ends on the hundredth nearest its true time
    Check "frames 10, 20 and 30, at 640 x 360, lit, ending at 0.17, 0.33 and 0.50 s" \
        [ "$FRAMES" = "$(printf 'GIF 640 360 17 1\nGIF 640 360 16 1\nGIF 640 360 17 1')" ]
    convert 'preview.gif[0]' gif_first.png && convert 'preview.gif[2]' gif_last.png
    Check "the GIF's frames differ" [ "$(Differing gif_first.png gif_last.png)" -gt 1000 ]
    Check "it loops for ever" grep -q "Iterations: 0" <(identify -verbose 'preview.gif[0]' 2> /dev/null)
    # 2/60 s is 3.33 hundredths: 3, 4, 3 plays six frames of 60 fps in exactly 0.10 s
    env -u DISPLAY "$TOOL" --every 2 --gif "$DATA_DIR" 6 fast.gif > fast.out 2> fast.err
    Check "tools/snapshot --every 2 --gif writes a GIF" [ $? -eq 0 ]
    DELAYS="$(identify -format '%T ' fast.gif 2> /dev/null)"
    echo "delays of --every 2: $DELAYS"
    Check "its delays alternate so the GIF plays at 60 fps" [ "$DELAYS" = "3 4 3 " ]
    # Twelve frames, numbered past 9, each brighter than the one before: the GIF keeps their order,
    # and at K = 1 no delay drops under the 2 hundredths viewers play as they are
    BrighteningSet
    env -u DISPLAY "$TOOL" --every 1 --gif brightening 12 long.gif > long.out 2> long.err
    Check "tools/snapshot --every 1 --gif writes twelve frames" [ $? -eq 0 ]
    DELAYS="$(identify -format '%T ' long.gif 2> /dev/null)"
    echo "delays of --every 1: $DELAYS"
    Check "each is 2 hundredths" [ "$DELAYS" = "2 2 2 2 2 2 2 2 2 2 2 2 " ]
    MEANS="$(identify -format '%[fx:mean]\n' long.gif 2> /dev/null)"
    echo "mean grey of the twelve frames:" $MEANS
    Check "twelve frames" [ "$(wc -l <<< "$MEANS")" -eq 12 ]
    Check "in the order they were drawn" awk 'NR > 1 && $1 <= last { exit 1 } { last = $1 }' <<< "$MEANS"

    # A set that does not link: the program's one line, exit 1, no picture
    UnlinkedSets
    env -u DISPLAY "$TOOL" broken 3 out.png > unlinked.out 2> unlinked.err
    STATUS=$?
    Check "tools/snapshot on a set that does not link exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "with one line on standard error" [ "$(wc -l < unlinked.err)" -eq 1 ]
    Check "that names ctrl_prog and zuna-check" grep -q "^zuna-snapshot: ctrl_prog .*did not link.*zuna-check $WORK/broken" unlinked.err
    Check "and no picture" [ ! -e out.png ]
    env -u DISPLAY "$TOOL" --every 1 --gif mismatched 3 out.gif > unlinked.out 2> unlinked.err
    STATUS=$?
    Check "tools/snapshot --gif on a set that does not link exits 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
    Check "with one line" [ "$(wc -l < unlinked.err)" -eq 1 ]
    Check "that names render_prog" grep -q "^zuna-snapshot: render_prog .*did not link" unlinked.err
    Check "and no GIF" [ ! -e out.gif ]

    ToolRefuses "--every K and --gif go together" --gif "$DATA_DIR" 30 x.gif
    ToolRefuses "--every K and --gif go together" --every 10 "$DATA_DIR" 30 x.gif
    ToolRefuses "K is not a whole number from 1 on" --every 0 --gif "$DATA_DIR" 30 x.gif
    ToolRefuses "--mp4 takes every frame" --mp4 --every 2 --gif "$DATA_DIR" 30 x.mp4
    ToolRefuses "DIR, N and OUT are needed" "$DATA_DIR" 30
    ToolRefuses "unknown option --png" --png "$DATA_DIR" 30 x.png
    # Each form writes one kind of file, and OUT's name must say which
    ToolRefuses "OUT does not end in .png: 'x.jpg'" "$DATA_DIR" 30 x.jpg
    ToolRefuses "OUT does not end in .gif for --gif: 'x.png'" --every 10 --gif "$DATA_DIR" 30 x.png
    ToolRefuses "OUT does not end in .mp4 for --mp4: 'x.gif'" --mp4 "$DATA_DIR" 30 x.gif
    # The program's own checks come through the tool
    ToolRefuses "N is less than 1: 0" "$DATA_DIR" 0 x.png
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
        KIND=wine
        PROGRAM="$3"
        WinePrefix ""
        Run long_chain 1 chain_windows.png
        Check "the Windows build under Wine too (got status $STATUS)" [ "$STATUS" -eq 0 ]
        Check "with both programs linked" [ "$(grep -c "glLinkProgram -> glGetError=00000000" run.out)" -eq 2 ]
        Check "and frame 1 written" [ -s chain_windows.png ]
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
            WinePrefix ""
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
    # The driver's compiler run out of stack: natively the limit can be held at 8 MiB,
    # which 150,000 statements need more than
    KIND=native
    PROGRAM="$2"
    LongChain 150000
    ulimit -S -s 8192 && ulimit -H -s 8192
    # llvmpipe compiles to machine code at the first draw, where the recursion comes
    Watched "native: the stack run out" "" \
        "the driver crashed \(access violation\) while (compiling tfvs.fx|running frame 1's update pass, ctrl_prog \(tfvs.fx\))$" \
        long_chain 1 out.png
    ;;

mp4)
    if ! command -v ffmpeg > /dev/null; then
        echo "SKIP: ffmpeg is not installed; tools/snapshot installs it on the first --mp4"
        exit 77
    fi
    env -u DISPLAY "$ROOT_DIR/tools/snapshot" --mp4 "$DATA_DIR" 12 clip.mp4 > mp4.out 2> mp4.err
    Check "tools/snapshot --mp4 writes a video" [ $? -eq 0 ]
    STREAM="$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 clip.mp4)"
    echo "video stream: $STREAM"
    Check "12 frames of H.264 at 1280 x 720, 60 fps" [ "$STREAM" = "h264,1280,720,60/1,12" ]
    ;;

*)
    echo "unknown case $CASE"
    exit 2
    ;;
esac

Finish
