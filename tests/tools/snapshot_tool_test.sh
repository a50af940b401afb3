#!/bin/bash
# tools/snapshot end to end, each case on an X server of its own:
#   snapshot_tool_test.sh tool PROGRAM   tools/snapshot's PNG and GIF forms, its bad arguments, a set
#                                        that does not link
#   snapshot_tool_test.sh mp4            tools/snapshot --mp4 (skipped, 77, without ffmpeg)
# PROGRAM is build/native's zuna-snapshot, which tools/snapshot runs.
# Needs DATA_DIR, ROOT_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

CASE="$1"
PROGRAM="${2:-}"
HERE="$(cd "$(dirname "$0")" && pwd)"
KIND=native
source "$HERE/../support/e2e_lib.sh"

WORK="$WORK_DIR/$CASE"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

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

case "$CASE" in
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
    ToolRefuses "N must be a whole number from 1 to 2147483647: '0' is less than 1" "$DATA_DIR" 0 x.png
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
