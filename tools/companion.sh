# Sourced, not run, by the tools that run one of zuna's companion programs
# (tools/snapshot, tools/check), after they have read their arguments into KIND
# (wine for the Windows build under Wine, else native) and ROOT. Sourcing it sources
# tools/lib.sh, whose trap ends the X server and the Wine prefix's wineserver.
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
        UseWinePrefix "$ROOT/build/wineprefix-${target#zuna-}"
    fi
}

# The program says "frame I of N" on standard error after each frame: on a terminal one
# line that keeps being rewritten, elsewhere a line at each tenth; anything else passes on
ShowProgress()
{
    local tool="$1" line open=0 frame total
    while IFS= read -r line; do
        line="${line%$'\r'}"
        if [[ "$line" =~ ^frame\ ([0-9]+)\ of\ ([0-9]+)$ ]]; then
            frame="${BASH_REMATCH[1]}"
            total="${BASH_REMATCH[2]}"
            if [ -t 2 ]; then
                printf '\r%s: %s of %s frames' "$tool" "$frame" "$total" >&2
                open=1
            elif [ $((frame * 10 / total)) -ne $(((frame - 1) * 10 / total)) ]; then
                echo "$tool: $frame of $total frames" >&2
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
