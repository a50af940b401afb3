# Sourced, not run, by the tools that run one of zuna's companion programs
# (tools/snapshot, tools/check), after they have read their arguments into
# WINDOWS (1 for the Windows build under Wine) and ROOT. Sourcing it sources
# tools/xvfb.sh, whose trap ends the X server and the Wine prefix's wineserver.
#   UseCompanion TARGET   builds TARGET where it is missing or old, finds a display or
#                         starts a virtual X server, and sets RUN to start TARGET
#   ProgramPath PATH      PATH as the program sees it
#   RunShowingProgress TOOL ARGS...
#                         runs it with ARGS, its progress on standard error shown as
#                         TOOL's; sets STATUS

source "$ROOT/tools/xvfb.sh"

UseCompanion()
{
    local target="$1" build program
    local configure=()
    # Configure only a build folder that has never been configured, then bring the one target up to date
    if [ "$WINDOWS" = 1 ]; then
        build="$ROOT/build/windows"
        program="$build/$target.exe"
        configure=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake")
    else
        build="$ROOT/build/native"
        program="$build/$target"
    fi
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release "${configure[@]}" > /dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target "$target" > /dev/null

    if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; }; then
        StartXvfb 1920x1080x24
    fi

    RUN=("$program")
    if [ "$WINDOWS" = 1 ]; then
        export WINEPREFIX="$ROOT/build/wineprefix-${target#zuna-}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        StartedPrefix "$WINEPREFIX"
        if [ ! -d "$WINEPREFIX" ]; then
            echo "Setting up the Wine prefix $WINEPREFIX" >&2
            wineboot -i > /dev/null 2>&1
            wineserver -w
        fi
        RUN=(wine "$program")
    fi
}

# As it is natively; under Wine made absolute, in Wine's own form
ProgramPath()
{
    if [ "$WINDOWS" = 1 ]; then
        winepath -w "$(realpath -m "$1")" 2> /dev/null
    else
        echo "$1"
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
        "${RUN[@]}" "$@" 2>&1 1>&3 3>&- | ShowProgress "$tool"
        STATUS=${PIPESTATUS[0]}
    } 3>&1
    set -e
}
