#!/bin/bash
# Runs a command on a virtual X server of its own and with a temporary folder of
# its own (TMPDIR), so that tests which look for their window by name, or keep
# scratch files under fixed names there, can run side by side:
#   own_display.sh COMMAND [ARGS...]
# Exits with the command's status; the server and the folder end with the script,
# however it ends.
set -uo pipefail
source "$(dirname "$0")/../../tools/lib.sh"
SCRATCH="$(mktemp -d)"
StartedPath "$SCRATCH"
export TMPDIR="$SCRATCH"
StartXvfb 1920x1080x24 || exit 1
# In the background, so that a signal finds the script waiting and the trap runs at once
"$@" &
COMMAND_PID=$!
Started "$COMMAND_PID"
wait "$COMMAND_PID"
