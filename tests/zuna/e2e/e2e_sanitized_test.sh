#!/bin/bash
# The sanitized program end to end: start, 100 frames, one F5 rebuild, Esc, and
# not one report from AddressSanitizer, UndefinedBehaviorSanitizer or LeakSanitizer.
#   e2e_sanitized_test.sh PATH_TO_zuna     (the build of build/asan)
# Needs DATA_DIR, WORK_DIR, COUNT_FRAMES and the sanitizer options in the environment (ctest sets them).
set -uo pipefail

KIND=native
PROGRAM="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

NoSanitizerReport()
{
    ! grep -q -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$1"
}

StartTestXvfb
WORK="$WORK_DIR/sanitized"
rm -rf "$WORK"
mkdir -p "$WORK"
cp "$DATA_DIR"/*.fx "$WORK/"
StartProgram "$WORK"

Check "window named ZUNA appears" WaitFor 300 HasWindow
WINDOW="$(FindWindow)"
Check "first build prints its lines" WaitFor 300 BuildsAtLeast 1
Check "first build compiles cleanly" CleanBuild 1
# Each change of the picture is one frame at least; llvmpipe sets the pace, not the sanitizers
FRAMES="$("$COUNT_FRAMES" "$WINDOW" 100 900)"
echo "frames seen: $FRAMES"
Check "100 frames" [ "${FRAMES:-0}" -ge 100 ]
PressF5UntilBuilds 2 "$WINDOW"
Check "F5 rebuilds cleanly" CleanBuild 2
Check "frames come after the rebuild" "$COUNT_FRAMES" "$WINDOW" 3 300
SendKey "$WINDOW" Escape
Check "Esc ends the run" WaitFor 300 Exited
Check "Esc exits 0" [ "$(ExitStatus)" = 0 ]
Check "no sanitizer report" NoSanitizerReport "$WORK/err.txt"
echo "--- standard error of the run:"
cat "$WORK/err.txt"
echo "---"

Finish
