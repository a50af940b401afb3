#!/bin/bash
# The native program under valgrind's memcheck: start, a few frames, one F5
# rebuild, a few more, Esc. Fails on any error whose stack has a frame in our code
# (the program itself, or a source file in app/, gl/, shaders/, particles/ or
# platform/); errors only in the libraries below are listed, and glibc's and
# Mesa's known ones are suppressed in known.supp.
#   valgrind_test.sh PATH_TO_zuna SOURCE_DIR
# Needs DATA_DIR, WORK_DIR and COUNT_FRAMES in the environment (ctest sets them).
set -uo pipefail

KIND=native
PROGRAM="$1"
SOURCE_DIR="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

# llvmpipe rasterizes in the calling thread: valgrind runs one thread at a time anyway
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0

StartTestXvfb
RUN="$WORK_DIR/valgrind"
RUN_DIR="$RUN"
rm -rf "$RUN"
mkdir -p "$RUN"
cp "$DATA_DIR"/*.fx "$RUN/"
(cd "$RUN" && exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 --suppressions="$HERE/known.supp" \
    --xml=yes --xml-file=memcheck.xml --log-file=memcheck.log "$PROGRAM" > out.txt 2> err.txt) &
PID=$!
Started "$PID"

# Under memcheck a frame of llvmpipe takes seconds: every wait is long
Check "window named ZUNA appears" WaitFor 900 HasWindow
WINDOW="$(FindWindow)"
Check "first build prints its lines" WaitFor 900 BuildsAtLeast 1
Check "first build compiles cleanly" CleanBuild 1
Check "frames come" "$COUNT_FRAMES" "$WINDOW" 3 1500
PressF5UntilBuilds 2 "$WINDOW"
Check "F5 rebuilds cleanly" CleanBuild 2
Check "frames come after the rebuild" "$COUNT_FRAMES" "$WINDOW" 2 1500
SendKey "$WINDOW" Escape
Check "Esc ends the run" WaitFor 900 Exited
Check "Esc exits 0" [ "$(ExitStatus)" = 0 ]

# One line per error: ours or not, its kind, then the functions of its stack
ListErrors()
{
    awk -v program="$PROGRAM" -v source="$SOURCE_DIR" '
        /<error>/ { in_error = 1; ours = 0; kind = ""; stack = ""; next }
        in_error && /<kind>/ { gsub(/.*<kind>|<\/kind>.*/, ""); kind = $0 }
        in_error && /<obj>/ { gsub(/.*<obj>|<\/obj>.*/, ""); if ($0 == program) ours = 1 }
        in_error && /<dir>/ {
            gsub(/.*<dir>|<\/dir>.*/, "")
            if (index($0 "/", source "/") == 1 && match(substr($0, length(source) + 2), /^(app|gl|shaders|particles|platform)(\/|$)/)) ours = 1
        }
        in_error && /<fn>/ { gsub(/.*<fn>|<\/fn>.*/, ""); if (split(stack, parts, " < ") <= 8) stack = stack (stack == "" ? "" : " < ") $0 }
        /<\/error>/ { in_error = 0; print (ours ? "OURS" : "below") " " kind ": " stack }
    ' "$RUN/memcheck.xml"
}

Check "memcheck ran to the end" grep -q "<state>FINISHED</state>" "$RUN/memcheck.xml"
ERRORS="$(ListErrors)"
echo "memcheck errors left after the suppressions: $(printf '%s' "$ERRORS" | grep -c .)"
[ -n "$ERRORS" ] && echo "$ERRORS"
echo "suppressions used:"
awk '/<suppcounts>/ { in_counts = 1 } /<\/suppcounts>/ { in_counts = 0 } !in_counts { next }
     /<pair>/ { count = ""; name = "" } /<count>/ { gsub(/.*<count>|<\/count>.*/, ""); count = $0 }
     /<name>/ { gsub(/.*<name>|<\/name>.*/, ""); name = $0 } /<\/pair>/ { print "  " count " " name }' "$RUN/memcheck.xml"
Check "no memcheck error has a frame in our code" [ "$(printf '%s' "$ERRORS" | grep -c '^OURS')" -eq 0 ]

Finish
