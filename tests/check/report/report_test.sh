#!/bin/bash
# zuna-check --report on real GL, one case a run: a copy of data/ (as shipped, or
# with one fault) is checked with --json and --report, and the page is opened in
# headless Chromium and held against the JSON of the same run (open_report.py).
#   report_test.sh native PATH_TO_zuna-check CASE
#   report_test.sh wine PATH_TO_zuna-check.exe CASE
# CASE: clean, compile-error, nan, growth, black, trace, many (10,000 particles
# traced), out (a page or CSV over what is no file the user may write, and through
# a link), disk-full (the disk fills as the page is written), signal (SIGTERM
# mid-run), signal-in-write (SIGTERM and SIGINT as the page is put in place), or
# names (under Wine: a folder named "k dir ü", a report replaced).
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

# The page's or the CSV's target as the test sees it: its kind, owner, mode and bytes
Target()
{
    stat -c '%F %u %a %s' "$1" 2> /dev/null
    [ -f "$1" ] && md5sum < "$1"
    [ -L "$1" ] && readlink "$1"
    return 0
}

# Says FILE PATTERN: a line of FILE matches, a Windows build's CR LF read as LF
Says()
{
    tr -d '\r' < "$1" | grep -q -- "$2"
}

# As an ordinary user: root drops to nobody, whom the system lets write nothing of root's
AsUser()
{
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}

if [ "$CASE" = out ]; then
    # Targets made here, never the system's: a FIFO always, a device node (the null
    # device's numbers) and another user's page where this runs as root
    mkdir "$WORK/folder"
    mkfifo "$WORK/fifo"
    # Held open both ways here, so that a run that wrongly opened it would not wait for a reader
    exec 3<> "$WORK/fifo"
    echo "a read-only page" > "$WORK/read-only.html"
    chmod 444 "$WORK/read-only.html"
    ln -s "$WORK/gone.html" "$WORK/dangling.html"
    # Windows opens a FIFO as a pipe
    FIFO_IS="it is a FIFO (a named pipe), not a file"
    [ "$KIND" = wine ] && FIFO_IS="it is a pipe, not a file"
    TARGETS=("$WORK/no folder/r.html|there is no folder" "$WORK/folder|it is a folder" "$WORK/fifo|$FIFO_IS"
        "$WORK/read-only.html|it is read-only")
    [ "$KIND" = native ] && TARGETS+=("$WORK/dangling.html|it is a link to nothing there")
    if [ "$(id -u)" -eq 0 ]; then
        mknod "$WORK/device" c 1 3
        TARGETS+=("$WORK/device|it is a device, not a file")
        if [ "$KIND" = native ]; then
            echo "their page" > "$WORK/theirs.html"
            chown 65534:65534 "$WORK/theirs.html"
            TARGETS+=("$WORK/theirs.html|it belongs to another user")
        fi
    else
        echo "NOTE: not root: no device node nor another user's page made here"
    fi
    # Refused before any GL work: without a display it would otherwise exit 1
    for target in "${TARGETS[@]}"; do
        out="${target%%|*}"
        why="${target#*|}"
        before="$(Target "$out")"
        for option in --report --csv; do
            arguments=(--report "$(ProgramPath "$out")")
            [ "$option" = --csv ] && arguments=(--trace 1 --csv "$(ProgramPath "$out")")
            (unset DISPLAY; RunProgram "$PROGRAM" "$DIR_ARG" --frames 3 "${arguments[@]}") > "$WORK/out.txt" 2> "$WORK/err.txt"
            STATUS=$?
            Check "'$option $out' exits 2 ($STATUS), before it needs a display" [ "$STATUS" -eq 2 ]
            Check "and prints nothing on standard output" [ ! -s "$WORK/out.txt" ]
            Check "and says why on standard error: $why" grep -qF ": $why" "$WORK/err.txt"
            Check "and leaves it as it was" [ "$(Target "$out")" = "$before" ]
            Check "with nothing beside it" [ ! -e "$out.part" ]
        done
    done
    if [ "$KIND" = wine ]; then
        # Windows' own devices by their names, in a folder or its device namespace
        for out in NUL nul.html '\\.\NUL' '\\.\CON' '//./NUL'; do
            (unset DISPLAY; RunProgram "$PROGRAM" "$DIR_ARG" --frames 3 --report "$out") > "$WORK/out.txt" 2> "$WORK/err.txt"
            STATUS=$?
            Check "'--report $out' exits 2 ($STATUS)" [ "$STATUS" -eq 2 ]
            Check "and says it is a device" grep -qF ": it is a device, not a file; usage" "$WORK/err.txt"
        done
    fi
    for option in --report --csv; do
        RunProgram "$PROGRAM" "$DIR_ARG" $([ "$option" = --csv ] && echo --trace 1) "$option" '' > "$WORK/out.txt" 2> "$WORK/err.txt"
        STATUS=$?
        Check "'$option \"\"' exits 2 ($STATUS)" [ "$STATUS" -eq 2 ]
        Check "and says '' names no file" grep -qF "zuna-check: $option needs FILE, and '' names none; usage" "$WORK/err.txt"
    done
    # The page's own part file under a name that is no file's: never written through
    # (natively: under Wine a link to nothing is no file there at all)
    if [ "$KIND" = native ]; then
        mkdir "$WORK/parted"
        ln -s "$WORK/elsewhere.html" "$WORK/parted/page.html.part"
        (unset DISPLAY; RunProgram "$PROGRAM" "$DIR_ARG" --frames 3 --report "$WORK/parted/page.html") \
            > "$WORK/out.txt" 2> "$WORK/err.txt"
        STATUS=$?
        Check "a page whose part file is a link exits 2 ($STATUS)" [ "$STATUS" -eq 2 ]
        Check "and says so" grep -qF "page.html.part is there, and is no file of a page" "$WORK/err.txt"
        Check "and leaves it a link" [ -L "$WORK/parted/page.html.part" ]
        Check "writing nothing through it" [ ! -e "$WORK/elsewhere.html" ]
    fi
    # One past the last particle, alone or among others, as every index past it
    for list in 1048576 0,1048576 5,1048576,7 99999999; do
        (unset DISPLAY; RunProgram "$PROGRAM" "$DIR_ARG" --frames 3 --trace "$list" --csv "$(ProgramPath "$WORK/past.csv")") \
            > "$WORK/out.txt" 2> "$WORK/err.txt"
        STATUS=$?
        Check "'--trace $list' exits 2 ($STATUS), before it needs a display" [ "$STATUS" -eq 2 ]
        Check "and says which index is past the last" \
            grep -qF "zuna-check: --trace: I must be a whole number from 0 to 1048575: '${list//*,1048576*/1048576}' is more than 1048575; usage" "$WORK/err.txt"
        Check "and writes no CSV" [ ! -e "$WORK/past.csv" ]
    done
    RunProgram "$PROGRAM" "$DIR_ARG" --report > "$WORK/out.txt" 2> "$WORK/err.txt"
    STATUS=$?
    Check "'--report' alone exits 2 ($STATUS)" [ "$STATUS" -eq 2 ]
    Check "and says FILE is needed" Says "$WORK/err.txt" "^zuna-check: --report needs FILE; usage"
    if [ "$KIND" = native ]; then
        # A read-only page of the user's own, in a folder they may write: as the user
        mkdir "$WORK/users"
        chmod 777 "$WORK/users"
        AsUser sh -c 'echo "their read-only page" > "$1" && chmod 444 "$1"' sh "$WORK/users/page.html"
        before="$(Target "$WORK/users/page.html")"
        AsUser env -u DISPLAY "$PROGRAM" "$DIR_ARG" --frames 3 --report "$WORK/users/page.html" > "$WORK/out.txt" 2> "$WORK/err.txt"
        STATUS=$?
        Check "an ordinary user's read-only page is refused: exit 2 ($STATUS)" [ "$STATUS" -eq 2 ]
        Check "and left as it was" [ "$(Target "$WORK/users/page.html")" = "$before" ]
        Check "saying it is read-only" grep -qF ": it is read-only" "$WORK/err.txt"
    fi
    # A link is written through: the file it names gets the page or the rows, and the link stays
    echo "an older page" > "$WORK/named.html"
    echo "older rows" > "$WORK/named.csv"
    ln -s named.html "$WORK/link.html"
    ln -s named.csv "$WORK/link.csv"
    RunProgram "$PROGRAM" "$DIR_ARG" --frames 2 --json --report "$(ProgramPath "$WORK/link.html")" --trace 1 \
        --csv "$(ProgramPath "$WORK/link.csv")" > "$WORK/run.json" 2> "$WORK/err.txt"
    STATUS=$?
    Check "a run through links exits 0 ($STATUS)" [ "$STATUS" -eq 0 ]
    Check "the page's link stays a link" [ -L "$WORK/link.html" ]
    Check "and the CSV's" [ -L "$WORK/link.csv" ]
    Check "the page went to the file the link names" grep -q '^<!DOCTYPE html>' "$WORK/named.html"
    Check "and the rows too" grep -q '^frame,particle,stream' "$WORK/named.csv"
    Check "with nothing left beside it" [ ! -e "$WORK/named.html.part" ]
    exit
fi

if [ "$CASE" = disk-full ]; then
    # The disk fills as the page is written: a file size limit, its signal ignored,
    # fails the write as a full disk does (EFBIG for ENOSPC); the run's lines are short of it
    REPORT="$WORK/report.html"
    echo "an older page" > "$REPORT"
    (trap '' XFSZ; ulimit -f 200; RunProgram "$PROGRAM" "$DIR_ARG" --frames 2 --report "$(ProgramPath "$REPORT")") \
        > "$WORK/out.txt" 2> "$WORK/err.txt"
    STATUS=$?
    Check "a page that does not fit exits 1 ($STATUS)" [ "$STATUS" -eq 1 ]
    Check "the run's lines are said" Says "$WORK/out.txt" '^zuna-check: .*, 2 of 2 frames run$'
    Check "and a line says the page could not be written whole" \
        Says "$WORK/err.txt" '^zuna-check: the report was not written: .*report\.html\.part: the page could not be written whole$'
    Check "the older page is kept" [ "$(cat "$REPORT")" = "an older page" ]
    Check "and nothing is left beside it" [ ! -e "$REPORT.part" ]
    # The CSV's rows fill the disk: 101 particles' rows are 36 KiB a frame
    (trap '' XFSZ; ulimit -f 16; RunProgram "$PROGRAM" "$DIR_ARG" --frames 2 --trace "$(seq -s, 0 100)" \
        --csv "$(ProgramPath "$WORK/rows.csv")") > "$WORK/out.txt" 2> "$WORK/err.txt"
    STATUS=$?
    Check "rows that do not fit exit 1 ($STATUS)" [ "$STATUS" -eq 1 ]
    Check "and a line says they could not be written whole" \
        Says "$WORK/err.txt" '^zuna-check: --csv: .*rows\.csv: the rows could not be written whole$'
    exit
fi

if [ "$CASE" = signal-in-write ]; then
    # The signal comes as the whole page is put in place, injected at that very call,
    # so a run that the signal ends there leaves it half done
    for signal in TERM INT; do
        REPORT="$WORK/report-$signal.html"
        echo "an older page" > "$REPORT"
        strace -f -qq -o "$WORK/strace-$signal.txt" -e trace=rename,renameat,renameat2 \
            -e inject=rename,renameat,renameat2:signal=SIG$signal:when=1 \
            "$PROGRAM" "$DIR_ARG" --frames 3 --json --report "$REPORT" > "$WORK/run.json" 2> "$WORK/err.txt"
        STATUS=$?
        Check "SIG$signal came as the page was put in place" grep -q -- "--- SIG$signal " "$WORK/strace-$signal.txt"
        # The signal's handler runs on a thread of its own: on a busy machine the run
        # may have finished and ended as it would have without it before the handler
        # ran, which leaves the same whole page. Never a run the signal cut short.
        Check "the run exits 1 as a signal ends a check, or 0 as it ended first ($STATUS)" \
            [ "$STATUS" -le 1 ]
        if [ "$STATUS" -eq 1 ]; then
            Check "and says the report was finished first" \
                grep -q "^zuna-check: ended by .*SIG$signal.* while the report was written, which was finished first$" "$WORK/err.txt"
        else
            Check "and says nothing of the signal" [ "$(grep -c "ended by" "$WORK/err.txt")" = 0 ]
        fi
        Check "the frames' findings are said" JsonSays "$WORK/run.json" 'run["frames_run"] == 3 and "series" in run'
        Check "nothing is left beside the page" [ ! -e "$REPORT.part" ]
        Check "the page is the whole new one: it opens and holds the JSON's figures" Opens "$REPORT" "$WORK/run.json"
    done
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
