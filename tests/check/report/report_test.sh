#!/bin/bash
# zuna-check --report on real GL, one case a run: a copy of data/ (as shipped, or
# with one fault) is checked with --json and --report, and the page is opened in
# headless Chromium and held against the JSON of the same run (open_report.py).
#   report_test.sh native PATH_TO_zuna-check CASE
#   report_test.sh wine PATH_TO_zuna-check.exe CASE
# CASE: clean, compile-error, nan, growth, black, trace, many (10,000 particles
# traced), out (an OUT that cannot be written), signal (SIGTERM mid-run), or names
# (under Wine: a folder named "k dir ü", a report replaced).
# Needs DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

KIND="$1"
PROGRAM="$2"
CASE="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"
export MESA_SHADER_CACHE_DISABLE=true
CHROMIUM="$(command -v chromium)"

AtExit Finish
StartTest "report-$CASE-"
DIR="$WORK/set"
[ "$CASE" = names ] && DIR="$WORK/k dir ü"
mkdir -p "$DIR"
cp "$DATA_DIR"/*.fx "$DIR/"
FRAMES=3
CODE=1
case "$CASE" in
clean | names) CODE=0 ;;
compile-error)
    sed -i '73s/    if (clock/    iff (clock/' "$DIR/tfvs.fx"
    ;;
nan)
    # A NaN from frame 26, met by the read-back of frame 30 and made again there
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    if (clock > 2.0 + 25.5 * DT / PERIOD) nextpos.x = sqrt(-1.0 - brightness);|' \
        "$DIR/tfvs.fx"
    FRAMES=32
    ;;
growth)
    sed -i 's|^    nextpos = vec4(p, born ? 0.0 : length(p - before) / DT);|    nextpos = vec4(p + pos.xyz * 1.41, 0.0);|' \
        "$DIR/tfvs.fx"
    FRAMES=40
    CODE=0
    ;;
black)
    sed -i 's/vec4(g_colour, 1.0)/vec4(g_colour * 0.0, 1.0)/' "$DIR/renderfs.fx"
    ;;
trace | many)
    CODE=0
    ;;
esac
DIR_ARG="$(ProgramPath "$DIR")"
# Two particles followed, their streams also written as CSV to hold the JSON's against
TRACE_ARGS=()
[ "$CASE" = trace ] && TRACE_ARGS=(--trace 3,777 --csv "$(ProgramPath "$WORK/trace.csv")")
# Ten thousand particles followed, the last asked first: the page keeps the first 16
# asked. Under Wine 3,000, as a Windows command line holds 32,767 characters.
MANY=10000
[ "$KIND" = wine ] && MANY=3000
[ "$CASE" = many ] && TRACE_ARGS=(--trace "$(seq -s, $((MANY - 1)) -1 0)")

# Opened in Chromium as a process of this script's, ended with it
Opens()
{
    python3 "$HERE/open_report.py" "$CHROMIUM" "$1" "$2" "$DIR" &
    local pid=$!
    Started "$pid"
    wait "$pid"
}

# JsonSays FILE PYTHON_EXPRESSION: true when the expression holds of the JSON as "run"
JsonSays()
{
    python3 -c 'import json, sys; run = json.load(open(sys.argv[1], encoding="utf-8")); sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2"
}

if [ "$CASE" = out ]; then
    # Refused before any GL work: without a display it would otherwise exit 1
    for out in "$WORK/no folder/r.html" "$WORK"; do
        env -u DISPLAY "$PROGRAM" "$DIR_ARG" --frames 3 --report "$out" > "$WORK/out.txt" 2> "$WORK/err.txt"
        STATUS=$?
        Check "'--report $out' exits 2 ($STATUS), before it needs a display" [ "$STATUS" -eq 2 ]
        Check "and prints nothing on standard output" [ ! -s "$WORK/out.txt" ]
        Check "and says why on standard error" grep -q "^zuna-check: FILE cannot be written: .*: \(there is no folder\|it is a folder\)" "$WORK/err.txt"
    done
    "$PROGRAM" "$DIR_ARG" --report > "$WORK/out.txt" 2> "$WORK/err.txt"
    STATUS=$?
    Check "'--report' alone exits 2 ($STATUS)" [ "$STATUS" -eq 2 ]
    Check "and says FILE is needed" grep -q "^zuna-check: --report needs FILE; usage" "$WORK/err.txt"
    exit
fi

REPORT="$WORK/report.html"
if [ "$CASE" = signal ]; then
    # SIGTERM past the first read-back: the report of the frames so far is written all the same
    "$PROGRAM" "$DIR_ARG" --frames 600 --json --report "$REPORT" > "$WORK/run.json" 2> "$WORK/err.txt" &
    PID=$!
    Started "$PID"
    WaitFor 600 grep -q '^frame \(1[1-9]\|[2-9][0-9]\) of 600' "$WORK/err.txt"
    kill -TERM "$PID"
    wait "$PID"
    STATUS=$?
    Check "ended by SIGTERM: exit 1 ($STATUS)" [ "$STATUS" -eq 1 ]
    Check "the JSON says it ended early, with a series for each frame run" \
        JsonSays "$WORK/run.json" '"ended_early" in run["dynamics"] and 10 < run["frames_run"] == len(run["series"]["frames"])'
    Check "the report opens in Chromium and holds the JSON's figures" Opens "$REPORT" "$WORK/run.json"
    exit
fi
if [ "$CASE" = names ]; then
    REPORT="$DIR/report ü.html"
    # An older report is replaced, and only by a whole one
    echo "an older report" > "$REPORT"
fi
RunProgram "$PROGRAM" "$DIR_ARG" --frames "$FRAMES" --json --report "$(ProgramPath "$REPORT")" "${TRACE_ARGS[@]}" \
    > "$WORK/run.json" 2> "$WORK/err.txt"
STATUS=$?
Check "exit status $CODE ($STATUS)" [ "$STATUS" -eq "$CODE" ]
Check "the report is written" [ -s "$REPORT" ]
Check "and nothing is left beside it" [ ! -e "$REPORT.part" ]
Check "the JSON has a series for each frame run" \
    JsonSays "$WORK/run.json" 'len(run["series"]["frames"]) == run["frames_run"] == len(run["series"]["lit_share"])'
case "$CASE" in
clean | names)
    Check "no finding, $FRAMES frames run" JsonSays "$WORK/run.json" 'run["errors"] == run["warnings"] == 0 and run["frames_run"] == 3'
    ;;
compile-error)
    Check "no frame ran, and the findings have a line" \
        JsonSays "$WORK/run.json" 'run["frames_run"] == 0 and any(f["line"] == 73 for f in run["findings"])'
    ;;
nan)
    Check "nextpos.x has non-finite values from frame 26, where it was made, none at 10 and 20" \
        JsonSays "$WORK/run.json" 'run["series"]["read_back_frames"] == [10, 20, 26, 30, 32] and [n > 0 for n in run["series"]["streams"]["nextpos"]["x"]["non_finite"]] == [False, False, True, True, True]'
    Check "the finding's picture is of frame 26" JsonSays "$WORK/run.json" 'run["series"]["pictures"]["finding"] == 26'
    Check "and its caption says so" grep -q '<figcaption>frame 26, the first to hold NaN or infinity</figcaption>' "$REPORT"
    ;;
growth)
    Check "the spread of the positions grows at every read-back" \
        JsonSays "$WORK/run.json" 'all(b > 1.3 * a for a, b in zip(run["series"]["spread"]["x"], run["series"]["spread"]["x"][1:]))'
    ;;
black)
    Check "no pixel is lit in any frame" JsonSays "$WORK/run.json" 'set(run["series"]["lit_share"]) == {0}'
    ;;
trace)
    Check "particles 3 and 777 traced over every frame run" \
        JsonSays "$WORK/run.json" '[t["particle"] for t in run["series"]["traced"]] == [3, 777] and all(len(t["streams"][s][c]) == run["frames_run"] for t in run["series"]["traced"] for s in t["streams"] for c in "xyzw")'
    Check "each traced value the float the CSV's bits give" python3 - "$WORK/run.json" "$WORK/trace.csv" <<'CHECK'
import csv, json, struct, sys
run = json.load(open(sys.argv[1]))
rows = {(int(r["frame"]), int(r["particle"]), r["stream"]): r for r in csv.DictReader(open(sys.argv[2]))}
checked = 0
for traced in run["series"]["traced"]:
    for stream, components in traced["streams"].items():
        for c in "xyzw":
            for frame, value in zip(run["series"]["frames"], components[c]):
                bits = int(rows[(frame, traced["particle"], stream)][c + "_bits"], 16)
                want = struct.unpack("<f", struct.pack("<I", bits))[0]
                if value is None or float("%.9g" % want) != value:
                    sys.exit("frame %d particle %d %s.%s: %r in the JSON, %r from the CSV" %
                             (frame, traced["particle"], stream, c, value, want))
                checked += 1
print("%d values held against the CSV" % checked)
sys.exit(0 if checked == 2 * 3 * 4 * run["frames_run"] else 1)
CHECK
    ;;
many)
    Check "the JSON keeps the first 16 particles asked, of the $MANY" \
        JsonSays "$WORK/run.json" "[t['particle'] for t in run['series']['traced']] == list(range($MANY - 1, $MANY - 17, -1)) and run['series']['traced_asked'] == $MANY"
    KEPT="the report and the JSON keep the first 16 of the $(python3 -c "print(f'{$MANY:,}')") particles traced, as a page of them all would not open; --csv FILE writes every one"
    Check "standard error says so" eval 'tr -d "\r" < "$WORK/err.txt" | grep -qxF "zuna-check: --trace: $KEPT"'
    Check "and so does the page" grep -qF "<p class=\"hint\" id=\"traced-kept\">T${KEPT#t}.</p>" "$REPORT"
    ;;
esac
Check "the report opens in Chromium and holds the JSON's figures" Opens "$REPORT" "$WORK/run.json"
if [ "$CASE" = names ]; then
    # Its findings' excerpts come from the folder of that name too
    sed -i '73s/    if (clock/    iff (clock/' "$DIR/tfvs.fx"
    RunProgram "$PROGRAM" "$DIR_ARG" --frames 3 --json --report "$(ProgramPath "$REPORT")" > "$WORK/typo.json" \
        2> "$WORK/err.txt"
    Check "a second run with a typo replaces it: exit 1 ($?)" JsonSays "$WORK/typo.json" 'run["errors"] > 0'
    Check "its report, with the typo's excerpt, opens in Chromium" Opens "$REPORT" "$WORK/typo.json"
fi
