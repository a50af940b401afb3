#!/bin/bash
# tools/xvfb.sh's LaunchXvfb when the server fails to start: an Xvfb stand-in on
# PATH ends with a message of its own the first FAILS times it is started, then
# runs the real server. Each failure must be shown with the server's message, the
# server started again up to its limit, and no server left behind either way.
#   xvfb_test.sh
# Needs WORK_DIR in the environment (ctest sets it).
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

REAL_XVFB="$(command -v Xvfb)"
SCRATCH="$WORK_DIR/xvfb_launch"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cat > "$SCRATCH/Xvfb" << EOF2
#!/bin/bash
count=\$((\$(cat "$SCRATCH/count" 2> /dev/null || echo 0) + 1))
echo "\$count" > "$SCRATCH/count"
if [ "\$count" -le "\$FAILS" ]; then
    echo "(EE) stand-in failure \$count" >&2
    exit 1
fi
exec "$REAL_XVFB" "\$@"
EOF2
chmod +x "$SCRATCH/Xvfb"
PATH="$SCRATCH:$PATH"

Starts()
{
    cat "$SCRATCH/count"
}

Answers()
{
    xdpyinfo -display "$1" > /dev/null 2>&1
}

Gone()
{
    ! kill -0 "$1" 2> /dev/null
}

# FAILS | whether a server comes up | starts made | failures reported
CASES=(
    "0|yes|1|0"
    "1|yes|2|1"
    "2|yes|3|2"
    "3|no|3|3"
)
for row in "${CASES[@]}"; do
    IFS='|' read -r fails comes starts reported <<< "$row"
    echo "=== the stand-in fails $fails times"
    rm -f "$SCRATCH/count"
    export FAILS="$fails"
    LaunchXvfb 640x480x24 2> "$SCRATCH/err"
    status=$?
    cat "$SCRATCH/err"
    Check "$fails: $starts starts made" [ "$(Starts)" = "$starts" ]
    Check "$fails: each failure reported, with the server's own message" \
        [ "$(grep -c "^Xvfb did not start: it ended with status 1; its messages:$" "$SCRATCH/err")" = "$reported" ]
    Check "$fails: and its message" \
        [ "$(grep -c "^  (EE) stand-in failure [0-9]$" "$SCRATCH/err")" = "$reported" ]
    if [ "$comes" = yes ]; then
        Check "$fails: LaunchXvfb succeeds" [ "$status" = 0 ]
        Check "$fails: its server answers on $LAUNCHED_DISPLAY" Answers "$LAUNCHED_DISPLAY"
        Check "$fails: a start again said for each failure" \
            [ "$(grep -c "^Xvfb: starting it again (attempt [0-9] of 3)$" "$SCRATCH/err")" = "$reported" ]
        server="$LAUNCHED_PID"
        EndStarted
        Check "$fails: the server ends with the script's clean-up" WaitFor 30 Gone "$server"
    else
        Check "$fails: LaunchXvfb fails" [ "$status" = 1 ]
        Check "$fails: no server is named" [ -z "$LAUNCHED_PID" ]
        Check "$fails: two starts again said" \
            [ "$(grep -c "^Xvfb: starting it again" "$SCRATCH/err")" = 2 ]
    fi
done

Finish
