# The steps of zuna-live's end-to-end rows: the program started on a set in
# $WORK, its output read as it comes, its window, keys, pictures and memory.
# Sourced by live_test.sh after e2e_lib.sh, with KIND, PROGRAM and WORK set.

# --- Running zuna-live in $WORK on the set in $WORK/$SET_NAME ---

SET_NAME=set

# StartLive ARGS...: in $WORK, or in START_IN when set; the output in $WORK
StartLive()
{
    RUN_DIR="$WORK"
    EXIT_STATUS=""
    local start_in="${START_IN:-$WORK}"
    if [ "$KIND" = wine ]; then
        (cd "$start_in" && exec wine "$PROGRAM" "$@" > "$WORK/out.txt" 2> "$WORK/err.txt") &
    else
        (cd "$start_in" && exec "$PROGRAM" "$@" > "$WORK/out.txt" 2> "$WORK/err.txt") &
    fi
    PID=$!
    Started "$PID"
}

# The program's standard output without Windows' CR
Out()
{
    tr -d '\r' < "$WORK/out.txt"
}

HasLine()
{
    Out | grep -aqE "$1"
}

LineCount()
{
    Out | grep -acE "$1"
}

# WaitLine SECONDS REGEX: as soon as the output has such a line; looks often, since a
# row may have to act inside the settling time after a line
WaitLine()
{
    local limit=$(($(date +%s) + $1))
    while ! HasLine "$2"; do
        [ "$(date +%s)" -ge "$limit" ] && return 1
        Exited && ! HasLine "$2" && return 1
        sleep 0.05
    done
}

# SeenAt SECONDS REGEX FILE: waits for such a line in FILE and prints the test's
# clock as it saw it (empty if it never came); a program's stated time since is
# at most the test's since, however busy the machine
SeenAt()
{
    local limit=$(($(date +%s) + $1))
    while ! tr -d '\r' < "$3" | grep -aqE "$2"; do
        [ "$(date +%s)" -ge "$limit" ] && return 1
        sleep 0.05
    done
    date +%s.%N
}

# ExitSeenAt SECONDS: the same for the program's end
ExitSeenAt()
{
    local limit=$(($(date +%s) + $1))
    while ! Exited; do
        [ "$(date +%s)" -ge "$limit" ] && return 1
        sleep 0.05
    done
    date +%s.%N
}

# StatedSeconds REGEX FILE: the "for 12.3 s" or "after 12.3 s" of the first such line
StatedSeconds()
{
    tr -d '\r' < "$2" | grep -aE "$1" | head -n 1 | sed -E 's/.* (for|after) ([0-9]+\.[0-9]) s.*/\2/'
}

# Within LOW X HIGH: LOW <= X <= HIGH, as decimals
Within()
{
    [ -n "$2" ] && awk -v low="$1" -v x="$2" -v high="$3" 'BEGIN { exit !(low <= x && x <= high) }'
}

LiveWindow()
{
    xdotool search --name '^zuna-live: ' 2> /dev/null | head -n 1
}

HasLiveWindow()
{
    [ -n "$(LiveWindow)" ]
}

Title()
{
    xdotool getwindowname "$WINDOW" 2> /dev/null
}

# A set copied from data/, zuna-live started on it and its first build ok
StartOnSet()
{
    mkdir -p "$WORK/$SET_NAME"
    cp "$DATA_DIR"/*.fx "$WORK/$SET_NAME/"
    if [ -n "${START_IN:-}" ]; then
        StartLive
    else
        StartLive "$SET_NAME"
    fi
    Check "the first build is ok" WaitLine 300 '^build 1: ok: '
    Check "the window is titled zuna-live" WaitFor 120 HasLiveWindow
    WINDOW="$(LiveWindow)"
}

# A file of the set written as an editor that saves by rename does
SaveAs()
{
    cat > "$WORK/$SET_NAME/$1.new"
    mv "$WORK/$SET_NAME/$1.new" "$WORK/$SET_NAME/$1"
}

# SlowUpdate STEPS: each particle's update a chain of STEPS steps, each on the
# last; 60,000 takes minutes a frame here
SlowUpdate()
{
    sed -i 's|^    nextstate = vec4(age, life, brightness, clock);|&\n    float s = pos.x; for (int i = 0; i < '"$1"'; i++) s = sin(s * 1.0001 + 0.5); nextpos.x += s * 1e-9;|' \
        "$WORK/$SET_NAME/tfvs.fx"
}

GreenFragment()
{
    SaveAs renderfs.fx << 'EOF'
#version 330
out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
EOF
}

Focus()
{
    xdotool windowfocus "$WINDOW" 2> /dev/null
    WaitFor 60 FocusIs "$WINDOW"
}

FocusIs()
{
    [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]
}

HolderHasFocus()
{
    local holder
    holder="$(head -n 1 "$WORK/holder.txt" 2> /dev/null)"
    [ -n "$holder" ] && FocusIs "$holder"
}

Key()
{
    xdotool key "$1"
}

# Differing A B: how many pixels differ, or "error"
Differing()
{
    local text status
    text="$(compare -metric AE "$1" "$2" null: 2>&1)"
    status=$?
    [ "$status" -gt 1 ] && { echo "error: $text"; return; }
    awk -v text="$text" 'BEGIN { print int(text) }'
}

Same()
{
    local differing
    differing="$(Differing "$1" "$2")"
    echo "pixels differing between $(basename "$1") and $(basename "$2"): $differing"
    [ "$differing" = 0 ]
}

PicturesMoreThan()
{
    [ "$(LineCount '^S: frame [0-9]+ written to ')" -gt "$1" ]
}

# Presses S and waits for the picture of the frame; the path it printed in PICTURE
SavePicture()
{
    local count
    count="$(LineCount '^S: frame [0-9]+ written to ')"
    Key s
    WaitFor 120 PicturesMoreThan "$count" || return 1
    PICTURE="$(Out | grep -aE '^S: frame [0-9]+ written to ' | tail -n 1 | LC_ALL=C sed -E 's/^S: frame [0-9]+ written to //')"
    PICTURE_FRAME="$(Out | grep -aE '^S: frame [0-9]+ written to ' | tail -n 1 | LC_ALL=C sed -E 's/^S: frame ([0-9]+) .*/\1/')"
    if [ "$KIND" = wine ]; then
        PICTURE="$(winepath -u "$PICTURE" 2> /dev/null)"
    fi
    [ -f "$PICTURE" ]
}

# GrewAtMost BEFORE AFTER KIB: both read, and AFTER at most KIB above BEFORE
GrewAtMost()
{
    [ -n "$1" ] && [ -n "$2" ] && [ $(($2 - $1)) -le "$3" ]
}

ResidentKib()
{
    awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status"
}

EndWithEsc()
{
    Focus
    Key Escape
    # NOTE: under Wine a window of another Wine program that came and went (the
    # snapshot's) can leave the first key after the focus returns unseen
    if ! WaitFor 30 Exited && ! HasLine '^Esc: '; then
        Focus
        Key Escape
    fi
    Check "Esc ends it with status 0" WaitFor 120 Exited
    Check "exit status 0 ($(ExitStatus))" [ "$(ExitStatus)" = 0 ]
    Check "Esc is printed" HasLine '^Esc: quit$'
}
