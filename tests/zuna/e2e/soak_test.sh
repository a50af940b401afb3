#!/bin/bash
# Soak: F5 held for REBUILDS rebuilds, then FRAMES frames without; the resident
# memory after the frames is within GROWTH_KIB of what it was after the first rebuild.
#   soak_test.sh PATH_TO_zuna REBUILDS FRAMES [GROWTH_KIB]
# Prints the resident memory after the first rebuild, after the rebuilds and after
# the frames, and the rebuilds a second, with llvmpipe rasterizing in the calling
# thread. Needs DATA_DIR, WORK_DIR and COUNT_FRAMES in the environment (ctest and
# tools/soak set them).
set -uo pipefail

KIND=native
PROGRAM="$1"
REBUILDS="$2"
FRAMES="$3"
GROWTH_KIB="${4:-8192}"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"

# Resident memory of the program in KiB, as the kernel counts it
ResidentKib()
{
    awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status"
}

# NOTE: llvmpipe's rasterizer threads take on about 36 MiB more, once or twice and
# at random, whenever they fall behind (seen with and without rebuilds, more often
# on a busy machine; never with them off); rasterizing in the calling thread keeps
# what is measured to the program and the rebuilds.
export LP_NUM_THREADS=0

StartTestXvfb
RUN="$WORK_DIR/soak"
rm -rf "$RUN"
mkdir -p "$RUN"
cp "$DATA_DIR"/*.fx "$RUN/"
StartProgram "$RUN"

Check "window named ZUNA appears" WaitFor 300 HasWindow
WINDOW="$(FindWindow)"
Check "first build prints its lines" WaitFor 300 BuildsAtLeast 1

# Run first for WARM_UP_FRAMES frames, so the rebuilds start from where a run settles
WARM_UP_FRAMES=30
Check "$WARM_UP_FRAMES frames before F5" "$COUNT_FRAMES" "$WINDOW" "$WARM_UP_FRAMES" $((300 + 10 * WARM_UP_FRAMES))

# Builds come one a frame while F5 is down; the limit allows ten seconds for each
xdotool keydown F5
WaitFor 300 BuildsAtLeast 2
RSS_FIRST="$(ResidentKib)"
START_NS="$(date +%s%N)"
Check "F5 held: $REBUILDS rebuilds" WaitFor $((300 + 10 * REBUILDS)) BuildsAtLeast $((1 + REBUILDS))
END_NS="$(date +%s%N)"
END_BUILDS="$(Builds)"
RSS_REBUILDS="$(ResidentKib)"
xdotool keyup F5

Check "every rebuild is clean" CleanBuild "$(Builds)"
FRAMES_SEEN="$("$COUNT_FRAMES" "$WINDOW" "$FRAMES" $((300 + 10 * FRAMES)))"
Check "$FRAMES frames without F5" [ "${FRAMES_SEEN:-0}" -ge "$FRAMES" ]
RSS_FRAMES="$(ResidentKib)"

echo "rebuilds: $(($(Builds) - 1)) in all"
echo "resident memory after the first rebuild: $RSS_FIRST KiB"
echo "resident memory after the rebuilds:      $RSS_REBUILDS KiB"
echo "resident memory after $FRAMES_SEEN frames:         $RSS_FRAMES KiB"
echo "growth from the first rebuild:           $((RSS_FRAMES - RSS_FIRST)) KiB (limit $GROWTH_KIB KiB)"
awk -v n=$((END_BUILDS - 2)) -v ns=$((END_NS - START_NS)) 'BEGIN { printf "rebuilds a second while F5 is held: %.2f\n", n / (ns / 1e9) }'
Check "resident memory within $GROWTH_KIB KiB of the first rebuild's" [ $((RSS_FRAMES - RSS_FIRST)) -le "$GROWTH_KIB" ]

SendKey "$WINDOW" Escape
Check "Esc ends the run" WaitFor 120 Exited
Check "Esc exits 0" [ "$(ExitStatus)" = 0 ]

Finish
