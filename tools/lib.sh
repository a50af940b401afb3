# Sourced, not run, by every script of tools/ and tests/: what they share, written once.
# It sets ROOT to the project root unless the script has, and sources tools/xvfb.sh,
# the virtual X servers, and tools/glslang.sh, glslang built for the Windows build.
#
# Clean-up. Sourcing sets one trap for EXIT, INT and TERM that ends whatever the
# script has handed to Started (a process id) or StartedPrefix (a Wine prefix, whose
# wineserver is ended with everything of the prefix), removes what it has handed to
# StartedPath (a scratch file or folder), and then runs what it has handed to AtExit,
# in that order. A script's own clean-up goes to AtExit: a trap of its own would
# replace this one; SCRIPT_STATUS holds the status the script was ending with.
# SIGKILL runs no trap: ctest's timeout stops and kills the whole process tree
# instead, which takes all of these.
#   AtExit COMMAND [ARGS...]   runs it as the script ends, after the shared clean-up,
#                              each in the order given; one that exits (Finish) ends
#                              the list and sets the script's status, so it goes last
#
# Building. Build BUILD_DIR [-DNAME=VALUE...] [TARGET...] configures BUILD_DIR, a build
# of the project at ROOT (in Release unless told), only when it needs it: when it has
# no CMakeCache.txt or one of the options given has another value there; then it
# brings the targets named (all without any) up to date. WINDOWS_TOOLCHAIN is the
# option of the MinGW builds; a MinGW build gets glslang built for it first, once
# (tools/glslang.sh), and its prefix as ZUNA_GLSLANG_PREFIX.
#
# Programs. KIND is "wine" for the Windows build under Wine, anything else natively.
#   ProgramCommand PROGRAM   sets COMMAND to what starts PROGRAM
#   RunProgram PROGRAM ARGS...
#   ProgramPath PATH         PATH as the program sees it
#   UseWinePrefix DIR        runs Wine in the prefix DIR, setting it up first when new
#                            or half made (false if three tries did not make it whole);
#                            its wineserver ends with the script
#
# Processes. StatOf PID sets STAT_NAME, STAT_STATE, STAT_PARENT and STAT_START (when it
# began, in clock ticks since boot) from /proc/PID/stat, false for a process gone;
# Running PID START is true while the process recorded with that start runs (its id
# may be another's by now, and a zombie has ended).

ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# --- Clean-up ---

STARTED_PIDS=()
STARTED_PREFIXES=()
STARTED_PATHS=()
AT_EXIT=()

Started()
{
    STARTED_PIDS+=("$1")
}

StartedPrefix()
{
    STARTED_PREFIXES+=("$1")
}

StartedPath()
{
    STARTED_PATHS+=("$1")
}

AtExit()
{
    AT_EXIT+=("$(printf '%q ' "$@")")
}

# Only a child of this shell is ended: the id of one reaped long ago may be another's now
IsOurChild()
{
    StatOf "$1" && [ "$STAT_PARENT" = "$BASHPID" ]
}

EndStarted()
{
    local prefix pid i path
    for prefix in "${STARTED_PREFIXES[@]}"; do
        WINEPREFIX="$prefix" wineserver -k 2> /dev/null || true
        WINEPREFIX="$prefix" wineserver -w 2> /dev/null || true
    done
    STARTED_PREFIXES=()
    # The last started first: the program before the X server it draws on
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        pid="${STARTED_PIDS[$i]}"
        if IsOurChild "$pid"; then
            kill "$pid" 2> /dev/null || true
            wait "$pid" 2> /dev/null || true
        fi
    done
    STARTED_PIDS=()
    # Once nothing writes to them
    for path in "${STARTED_PATHS[@]}"; do
        rm -rf "$path"
    done
    STARTED_PATHS=()
}

OnExit()
{
    # How the script ended, for an AtExit command that judges it (Finish)
    SCRIPT_STATUS=$?
    EndStarted
    local command
    for command in "${AT_EXIT[@]}"; do
        eval "$command"
    done
}

trap OnExit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- Building ---

WINDOWS_TOOLCHAIN="-DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64-x86_64.cmake"

# NeedsConfigure BUILD_DIR OPTION...: no cache yet, or an option's value is not the cache's
NeedsConfigure()
{
    local cache="$1/CMakeCache.txt" option name value
    shift
    [ -f "$cache" ] || return 0
    for option in "$@"; do
        name="${option#-D}"
        value="${name#*=}"
        name="${name%%=*}"
        name="${name%%:*}"
        [ "$(sed -n "s/^$name:[^=]*=//p" "$cache")" = "$value" ] || return 0
    done
    return 1
}

Build()
{
    local build="$1" argument
    shift
    local options=() targets=()
    for argument in "$@"; do
        case "$argument" in
        -D*) options+=("$argument") ;;
        *) targets+=(--target "$argument") ;;
        esac
    done
    [[ " ${options[*]} " == *" -DCMAKE_BUILD_TYPE="* ]] || options=(-DCMAKE_BUILD_TYPE=Release "${options[@]}")
    if [[ " ${options[*]} " == *" $WINDOWS_TOOLCHAIN "* ]]; then
        GlslangForWindows || return 1
        options+=("-DZUNA_GLSLANG_PREFIX=$GLSLANG_WINDOWS_PREFIX")
    fi
    if NeedsConfigure "$build" "${options[@]}"; then
        cmake -S "$ROOT" -B "$build" "${options[@]}" > /dev/null
    fi
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
}

# --- Programs ---

ProgramCommand()
{
    if [ "${KIND:-}" = wine ]; then
        COMMAND=(wine "$1")
    else
        COMMAND=("$1")
    fi
}

RunProgram()
{
    ProgramCommand "$1"
    shift
    "${COMMAND[@]}" "$@"
}

# As it is natively; under Wine made absolute, in Wine's own form
ProgramPath()
{
    if [ "${KIND:-}" = wine ]; then
        winepath -w "$(realpath -m "$1")" 2> /dev/null
    else
        echo "$1"
    fi
}

# A new prefix takes a while to set up: done before any run is watched. A wineserver
# is shared by everything in its prefix, so what may run side by side takes its own.
# A prefix is whole once it has its registry, the system's DLLs and the drive that
# maps the host's files: a wineboot on a loaded machine once left all but the DLLs
PrefixIsWhole()
{
    [ -f "$1/system.reg" ] && [ -f "$1/drive_c/windows/system32/kernel32.dll" ] && [ -e "$1/dosdevices/z:" ]
}

UseWinePrefix()
{
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    StartedPrefix "$WINEPREFIX"
    if PrefixIsWhole "$WINEPREFIX"; then
        return 0
    fi
    # wineboot can leave a prefix half made on a loaded machine, and it says nothing:
    # a program would then find no Z: and report its folders missing. So can a first
    # set-up that was interrupted: what it left is made again.
    rm -rf "$WINEPREFIX"
    local attempt log
    log="$(mktemp)"
    for attempt in 1 2 3; do
        echo "Setting up the Wine prefix $WINEPREFIX" >&2
        wineboot -i > "$log" 2>&1
        wineserver -w
        if PrefixIsWhole "$WINEPREFIX"; then
            rm -f "$log"
            return 0
        fi
        echo "The Wine prefix $WINEPREFIX is not whole after wineboot (attempt $attempt of 3); its messages:" >&2
        sed 's/^/  /' "$log" >&2
        wineserver -k 2> /dev/null
        wineserver -w 2> /dev/null
        rm -rf "$WINEPREFIX"
    done
    rm -f "$log"
    return 1
}

# --- Processes ---

StatOf()
{
    local line
    { read -r line < "/proc/$1/stat"; } 2> /dev/null || return 1
    STAT_NAME="${line#*(}"
    STAT_NAME="${STAT_NAME%)*}"
    set -- ${line##*) }
    STAT_STATE="$1" STAT_PARENT="$2" STAT_START="${20}"
}

Running()
{
    StatOf "$1" && [ "$STAT_START" = "$2" ] && [ "$STAT_STATE" != Z ]
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/glslang.sh"
