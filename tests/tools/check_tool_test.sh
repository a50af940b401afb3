#!/bin/bash
# tools/check as an author runs it, without a display, on a copy of data/ given by
# a relative path: the checker's findings and summary on standard output, its
# progress as tools/check's own lines, its exit status; and its bad arguments.
#   check_tool_test.sh native    the Linux build
#   check_tool_test.sh wine      the Windows build under Wine (--windows)
# Needs DATA_DIR, ROOT_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

KIND="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

WORK="$WORK_DIR/tool-$KIND"
rm -rf "$WORK"
mkdir -p "$WORK/set" "$WORK/typo"
cp "$DATA_DIR"/*.fx "$WORK/set/"
cp "$DATA_DIR"/*.fx "$WORK/typo/"
sed -i '73s/    if (clock/    iff (clock/' "$WORK/typo/tfvs.fx"
# Here, so that ProgramPath NAME is how the checker names the set NAME: as given natively, in Wine's form under Wine
cd "$WORK"
TOOL=("$ROOT_DIR/tools/check")
if [ "$KIND" = wine ]; then
    TOOL+=(--windows)
fi

# RunTool ARGS...: tools/check without a display; its status in STATUS
RunTool()
{
    env -u DISPLAY "${TOOL[@]}" "$@" > out.txt 2> err.txt
    STATUS=$?
    cat out.txt err.txt
}

# Lines "tools/check: I of 3 frames, about T s left", I rising, the last at frame 3
Progress()
{
    grep -v "^Setting up the Wine prefix " err.txt | tr -d '\r' | python3 -c '
import re, sys
shown = [re.fullmatch(r"tools/check: (\d+) of 3 frames(, about \d+ s left|, frame \d+ running for \d+ s.*)?", line)
         for line in sys.stdin.read().splitlines()]
frames = [int(m.group(1)) for m in shown if m]
sys.exit(0 if shown and all(shown) and frames == sorted(frames) and frames[-1] == 3 else 1)'
}

RunTool set --frames 3
Check "a clean set: exit 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
Check "its summary first on standard output" \
    [ "$(head -n 1 out.txt | tr -d '\r')" = "zuna-check: $(ProgramPath set): 0 errors, 0 warnings, 3 of 3 frames run" ]
Check "its progress as tools/check's lines, rising to the last frame" Progress

RunTool typo --frames 3
Check "a typo: exit 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
Check "the finding names the file, line and column" \
    grep -qF "$(ProgramPath typo)$([ "$KIND" = wine ] && echo '\' || echo /)tfvs.fx:73:24: error: syntax error" out.txt

# A warning only the compile gives: a second run still shows it, which Mesa's shader
# cache would hand back without
mkdir -p warned
cp "$DATA_DIR"/*.fx warned/
sed -i 's/    frag_colour = vec4(g_colour, 1.0);/    float unset;\n    frag_colour = vec4(g_colour + vec3(unset * 0.0), 1.0);/' warned/renderfs.fx
RunTool warned --frames 1
RunTool warned --frames 1
Check "a compile warning shows on the second run too" grep -q "renderfs.fx:10:40: warning: .unset. used uninitialized" out.txt

RunTool typo --frames 3 --json
Check "--json: exit 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
Check "--json: one JSON object with the errors counted" \
    python3 -c 'import json, sys; sys.exit(json.load(open("out.txt"))["errors"] < 1)'

RunTool typo --frames 3 --report typo.html
Check "--report: exit 1 (got $STATUS)" [ "$STATUS" -eq 1 ]
ReportNamed()
{
    [ -s typo.html ] && [ "$(tail -n 1 err.txt | tr -d '\r')" = "tools/check: the report is in $(realpath "$WORK")/typo.html" ]
}
Check "--report: the report written where asked, its path the last line" ReportNamed

# ARGS|reason
ARGUMENT_CASES=(
    "|DIR is needed"
    "--frames|--frames needs N"
    "--bogus set|unknown option --bogus"
    "set set|one DIR only"
    "set --report|--report needs FILE"
    "no-such-set|DIR is not a directory: no-such-set"
    "set --trace|--trace needs I[,J...]"
    "set --trace 7 --csv|--csv needs FILE"
    "set --inspect|--inspect needs I"
    "set --inspect 7 --frame|--frame needs K"
)
for row in "${ARGUMENT_CASES[@]}"; do
    IFS='|' read -r args reason <<< "$row"
    # shellcheck disable=SC2086
    RunTool $args
    Check "'$args': exit 2 (got $STATUS)" [ "$STATUS" -eq 2 ]
    Check "'$args': nothing on standard output" [ ! -s out.txt ]
    Check "'$args': one line with the reason and the usage" \
        [ "$(cat err.txt)" = "tools/check: $reason; usage: tools/check [--windows] DIR [--frames N] [--json] [--report FILE.html] [--trace I[,J...] --csv FILE] [--inspect I --frame K]" ]
done

Finish
