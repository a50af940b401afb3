# Sourced, not run, by the tools that run one of zuna's companion programs
# (tools/snapshot, tools/check, tools/live), after they have read their arguments
# into KIND (wine for the Windows build under Wine, else native) and ROOT. Sourcing
# it sources tools/lib.sh, whose trap ends the X server and the Wine prefix's wineserver.
#   UseCompanion TARGET   builds TARGET where it is missing or old, finds a display or
#                         starts a virtual X server, and sets COMMAND to start TARGET
#   RunShowingProgress TOOL ARGS...
#                         runs it with ARGS, its progress on standard error shown as
#                         TOOL's; sets STATUS

source "$ROOT/tools/lib.sh"

UseCompanion()
{
    local target="$1"
    if [ "$KIND" = wine ]; then
        Build "$ROOT/build/windows" "$WINDOWS_TOOLCHAIN" "$target" > /dev/null
        ProgramCommand "$ROOT/build/windows/$target.exe"
    else
        Build "$ROOT/build/native" "$target" > /dev/null
        ProgramCommand "$ROOT/build/native/$target"
    fi

    if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; }; then
        StartXvfb 1920x1080x24
    fi
    if [ "$KIND" = wine ]; then
        UseWinePrefix "$ROOT/build/wineprefix-${target#zuna-}" || { echo "the Wine prefix could not be set up" >&2; exit 1; }
    fi
}

# The program says "frame I of N" on standard error after frames, the checker with
# ", about T s left" after it: on a terminal one line that keeps being rewritten,
# elsewhere a line every two seconds and at the last frame; anything else passes on
ShowProgress()
{
    local tool="$1" line open=0 frame total rest shown_at=0 now
    while IFS= read -r line; do
        line="${line%$'\r'}"
        if [[ "$line" =~ ^frame\ ([0-9]+)\ of\ ([0-9]+)(,.*)?$ ]]; then
            frame="${BASH_REMATCH[1]}"
            total="${BASH_REMATCH[2]}"
            rest="${BASH_REMATCH[3]}"
            now="${EPOCHREALTIME/[.,]/}"
            if [ -t 2 ]; then
                printf '\r\033[K%s: %s of %s frames%s' "$tool" "$frame" "$total" "$rest" >&2
                open=1
            elif [ "$frame" = "$total" ] || [ $((now - shown_at)) -ge 2000000 ]; then
                echo "$tool: $frame of $total frames$rest" >&2
                shown_at="$now"
            fi
        else
            [ "$open" = 1 ] && echo >&2
            open=0
            echo "$line" >&2
        fi
    done
    [ "$open" = 1 ] && echo >&2
    return 0
}

RunShowingProgress()
{
    local tool="$1"
    shift
    set +e
    {
        "${COMMAND[@]}" "$@" 2>&1 1>&3 3>&- | ShowProgress "$tool"
        STATUS=${PIPESTATUS[0]}
    } 3>&1
    set -e
}
