#!/bin/bash
# What the companions refuse on their command lines and in their limits, one table
# for the three, as they share one parser (app/command_line): each row exits 2 before
# any window, with nothing on standard output and one line on standard error, the
# row's, naming the number, its range and why, or the option given twice, or (under
# Wine) the device a reserved name is.
#   options_test.sh native|wine BUILD_DIR
# Needs DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

KIND="$1"
BUILD="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

AtExit Finish
StartTest "options-"
mkdir -p "$WORK/set"
cp "$DATA_DIR"/*.fx "$WORK/set/"
EXE=""
[ "$KIND" = wine ] && EXE=.exe
WHOLE="must be a whole number from"
SECONDS_RANGE="give seconds from 0.1 to 1000000, in tenths at the finest"

# program | VARIABLE=value or - | arguments, as the shell reads them | the line, before any "; usage"
ROWS=(
    "check | - | set --frames -1 | zuna-check: N $WHOLE 1 to 2147483647: '-1' is less than 1"
    "check | - | set --frames 0 | zuna-check: N $WHOLE 1 to 2147483647: '0' is less than 1"
    "check | - | set --frames ' 5' | zuna-check: N $WHOLE 1 to 2147483647: ' 5' has a space"
    "check | - | set --frames 0x10 | zuna-check: N $WHOLE 1 to 2147483647: '0x10' is hexadecimal"
    "check | - | set --frames 1e3 | zuna-check: N $WHOLE 1 to 2147483647: '1e3' has an exponent"
    "check | - | set --frames 2147483648 | zuna-check: N $WHOLE 1 to 2147483647: '2147483648' is more than 2147483647"
    "check | - | set --frames 5 --frames 6 | zuna-check: --frames is given twice; give it once"
    "check | - | set --json --json | zuna-check: --json is given twice; give it once"
    "check | - | set --trace 1 --trace 2 --csv t.csv | zuna-check: --trace is given twice; give it once"
    "check | - | set --trace 5,5 --csv t.csv | zuna-check: --trace: particle 5 is asked twice; name each once"
    "check | - | set --trace 7,-1 --csv t.csv | zuna-check: --trace: I $WHOLE 0 to 1048575: '-1' is less than 0"
    "check | - | set --trace 1048576 --csv t.csv | zuna-check: --trace: I $WHOLE 0 to 1048575: '1048576' is more than 1048575"
    "check | ZUNA_TIME_LIMIT=0.0001 | set | zuna-check: ZUNA_TIME_LIMIT='0.0001' is no limit: it is finer than 0.1; $SECONDS_RANGE"
    "check | ZUNA_TIME_LIMIT= 5 | set | zuna-check: ZUNA_TIME_LIMIT=' 5' is no limit: it has a space; $SECONDS_RANGE"
    "check | ZUNA_CHECK_PASS_LIMIT=0x10 | set | zuna-check: ZUNA_CHECK_PASS_LIMIT='0x10' is no limit: it is hexadecimal; $SECONDS_RANGE"
    "check | ZUNA_MEMORY_LIMIT=1e3 | set | zuna-check: ZUNA_MEMORY_LIMIT='1e3' is no limit: it has an exponent; give MiB from 1 to 1000000, whole"
    "live | - | set --at -1 | zuna-live: --at K $WHOLE 0 to 2147483647: '-1' is less than 0"
    "live | - | set --history -1 | zuna-live: --history MIB $WHOLE 0 to 2147483647: '-1' is less than 0"
    "live | - | set --trace -1 | zuna-live: --trace I $WHOLE 0 to 1048575: '-1' is less than 0"
    "live | - | set --trace 1048576 | zuna-live: --trace I $WHOLE 0 to 1048575: '1048576' is more than 1048575"
    "live | - | set --at 1e3 | zuna-live: --at K $WHOLE 0 to 2147483647: '1e3' has an exponent"
    "live | - | set --at 5 --at 6 | zuna-live: --at is given twice; give it once"
    "live | - | set --trace 3 --trace 3 | zuna-live: --trace is given twice; give it once"
    "live | ZUNA_LIVE_WATCHDOG_SECONDS=0.0001 | set | zuna-live: ZUNA_LIVE_WATCHDOG_SECONDS='0.0001' is no limit: it is finer than 0.1; $SECONDS_RANGE"
    "live | ZUNA_LIVE_HANG_SECONDS=1e3 | set | zuna-live: ZUNA_LIVE_HANG_SECONDS='1e3' is no limit: it has an exponent; $SECONDS_RANGE"
    "snapshot | - | set -1 out.png | zuna-snapshot: N $WHOLE 1 to 2147483647: '-1' is less than 1"
    "snapshot | - | set 0x10 out.png | zuna-snapshot: N $WHOLE 1 to 2147483647: '0x10' is hexadecimal"
    "snapshot | - | set 4 f_%d.png 0 | zuna-snapshot: K $WHOLE 1 to 2147483647: '0' is less than 1"
    "snapshot | ZUNA_TIME_LIMIT=0.0001 | set 1 out.png | zuna-snapshot: ZUNA_TIME_LIMIT='0.0001' is no limit: it is finer than 0.1; $SECONDS_RANGE"
)
# Windows' reserved names, which are devices in any folder
WINE_ROWS=(
    "check | - | NUL | zuna-check: DIR is the device \\\\.\\NUL, not a folder: NUL"
    "check | - | set --report NUL.html | zuna-check: FILE cannot be written: \\\\.\\NUL: it is a device, not a file"
    "check | - | set --trace 1 --csv nul | zuna-check: --csv: nul is the device \\\\.\\nul, not a file"
    "live | - | CON | zuna-live: DIR is the device \\\\.\\CON, not a folder: CON"
    "snapshot | - | '\\\\.\\NUL' 1 out.png | zuna-snapshot: DIR is the device \\\\.\\NUL, not a folder: \\\\.\\NUL"
    "snapshot | - | set 1 nul.png | zuna-snapshot: OUT cannot be created: $(ProgramPath "$WORK")\\nul.png: it is a device, not a file"
)
[ "$KIND" = wine ] && ROWS+=("${WINE_ROWS[@]}")

for row in "${ROWS[@]}"; do
    IFS='|' read -r program setting arguments line <<< "$row"
    program="$(echo $program)"
    setting="$(sed -E 's/^ //; s/ $//' <<< "$setting")"
    arguments="$(sed -E 's/^ +//; s/ +$//' <<< "$arguments")"
    line="$(sed -E 's/^ +//; s/ +$//' <<< "$line")"
    eval "ARGS=($arguments)"
    ENV=()
    [ "$setting" = - ] || ENV=("$setting")
    ProgramCommand "$BUILD/zuna-$program$EXE"
    # Natively with no display, so that a row taken for a run fails at the window
    UNSET=()
    [ "$KIND" = native ] && UNSET=(-u DISPLAY)
    (cd "$WORK" && env ${UNSET[@]+"${UNSET[@]}"} ${ENV[@]+"${ENV[@]}"} "${COMMAND[@]}" "${ARGS[@]}" > out.txt 2> err.txt)
    status=$?
    said="$(tr -d '\r' < "$WORK/err.txt" | sed 's/; usage: .*//')"
    what="zuna-$program ${ENV[*]} $arguments"
    Check "[$what] exits 2 ($status)" [ "$status" = 2 ]
    Check "[$what] says: $line" [ "$said" = "$line" ]
    [ "$said" = "$line" ] || echo "  it said: $said"
    Check "[$what] and nothing on standard output" [ ! -s "$WORK/out.txt" ]
done
Check "no file was written for a refused run" [ -z "$(cd "$WORK" && ls -A | grep -v -x -e set -e out.txt -e err.txt)" ]
