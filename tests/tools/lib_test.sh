#!/bin/bash
# tools/lib.sh: the shared trap and AtExit, a group's count (Finish), the build rule, the /proc stat reading,
# a half-made Wine prefix made again, and that no script of tools/ or tests/ sets a trap of its own (it would replace
# the shared one, and with it the clean-up).
#   lib_test.sh
# Needs ROOT_DIR and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

WORK="$WORK_DIR/lib"
rm -rf "$WORK"
mkdir -p "$WORK"

# --- The trap: what a script started is ended, then its AtExit commands run ---

# A script that starts a process and a scratch folder, hands two commands to AtExit
# (with WAY=handler an exit between them) and ends the WAY asked; each command writes
# to seen.txt whether the process still ran and the folder was still there
cat > "$WORK/script.sh" << 'EOF'
#!/bin/bash
source "$ROOT_DIR/tools/lib.sh"
sleep 100000 &
SLEEP=$!
Started "$SLEEP"
StatOf "$SLEEP"
echo "$SLEEP $STAT_START sleep" > "$RUN/started.txt"
SCRATCH="$(mktemp -d)"
StartedPath "$SCRATCH"
Seen()
{
    local process=ended folder=removed
    Running "$SLEEP" "$(cut -d ' ' -f 2 "$RUN/started.txt")" && process=running
    [ -e "$SCRATCH" ] && folder=kept
    echo "$1: $process, $folder" >> "$RUN/seen.txt"
}
AtExit Seen "first"
[ "$WAY" = handler ] && AtExit exit 4
AtExit Seen "second, with spaces"
echo ready > "$RUN/ready.txt"
case "$WAY" in
exit) exit 3 ;;
handler) exit 0 ;;
*) wait "$SLEEP" ;;
esac
EOF
chmod +x "$WORK/script.sh"

Ready()
{
    [ -f "$RUN/ready.txt" ]
}

NotRunning()
{
    ! Running "$@"
}

# The scripts' processes that a broken trap would leave, ended so that the test leaves none
EndLeftOver()
{
    local file pid start name
    for file in "$WORK"/*/started.txt; do
        [ -f "$file" ] || continue
        read -r pid start name < "$file"
        Running "$pid" "$start" && kill "$pid"
    done
    return 0
}
AtExit EndLeftOver

# WAY | exit status | what the AtExit commands saw, in order
TRAP_CASES=(
    "exit    | 3   | first: ended, removed;second, with spaces: ended, removed"
    "TERM    | 143 | first: ended, removed;second, with spaces: ended, removed"
    "INT     | 130 | first: ended, removed;second, with spaces: ended, removed"
    "handler | 4   | first: ended, removed"
)
for row in "${TRAP_CASES[@]}"; do
    IFS='|' read -r way status seen <<< "$row"
    way="$(echo $way)"
    status="$(echo $status)"
    seen="$(sed -E 's/^ +//; s/ +$//' <<< "$seen" | tr ';' '\n')"
    echo "=== ended by $way"
    RUN="$WORK/$way"
    mkdir -p "$RUN"
    # An asynchronous command of a script ignores SIGINT unless told otherwise
    RUN="$RUN" WAY="$way" env --default-signal=INT "$WORK/script.sh" > "$RUN/out.txt" 2>&1 &
    script=$!
    Started "$script"
    Check "$way: the script is ready" WaitFor 60 Ready
    case "$way" in
    TERM | INT) kill -s "$way" "$script" ;;
    esac
    wait "$script"
    ended=$?
    Check "$way: exit status $status (got $ended)" [ "$ended" = "$status" ]
    echo "seen by the AtExit commands:"
    sed 's/^/  /' "$RUN/seen.txt"
    Check "$way: the AtExit commands ran in order, after the process and the folder had gone" \
        [ "$(cat "$RUN/seen.txt")" = "$seen" ]
    read -r pid start name < "$RUN/started.txt"
    Check "$way: the process is not left running" NotRunning "$pid" "$start"
done

# --- Finish: a group that failed, checked nothing or could not set up has failed ---

# A group script of tests/ as they are written (AtExit Finish), ending the WAY asked;
# "prefix" sets up a Wine prefix where none can be made (under a file)
cat > "$WORK/group.sh" << 'EOF'
#!/bin/bash
source "$ROOT_DIR/tests/support/e2e_lib.sh"
AtExit Finish
case "$WAY" in
pass) Check "a check that holds" true ;;
fail) Check "a check that holds" true; Check "a check that does not" false ;;
nothing) ;;
prefix) WORK_DIR="$RUN/a file" WinePrefix "group" ;;
TERM) Check "a check that holds" true; echo ready > "$RUN/ready.txt"; sleep 100000 & Started $!; wait ;;
esac
EOF
chmod +x "$WORK/group.sh"

# WAY | exit status | the group's last line
FINISH_CASES=(
    "pass    | 0 | 1 passed, 0 failed"
    "fail    | 1 | 1 passed, 1 failed"
    "nothing | 1 | FAIL: nothing was checked"
    "prefix  | 1 | 0 passed, 1 failed"
    "TERM    | 1 | FAIL: a signal ended the script (status 143) before its checks were done"
)
for row in "${FINISH_CASES[@]}"; do
    IFS='|' read -r way status last <<< "$row"
    way="$(echo $way)"
    status="$(echo $status)"
    last="$(sed -E 's/^ +//; s/ +$//' <<< "$last")"
    echo "=== a group that ends by $way"
    RUN="$WORK/group-$way"
    mkdir -p "$RUN"
    touch "$RUN/a file"
    RUN="$RUN" WAY="$way" "$WORK/group.sh" > "$RUN/out.txt" 2> "$RUN/err.txt" &
    script=$!
    Started "$script"
    if [ "$way" = TERM ]; then
        Check "$way: the group is ready" WaitFor 60 Ready
        kill -s TERM "$script"
    fi
    wait "$script"
    ended=$?
    sed 's/^/  /' "$RUN/out.txt"
    Check "$way: exit status $status (got $ended)" [ "$ended" = "$status" ]
    Check "$way: its last line is '$last'" [ "$(tail -n 1 "$RUN/out.txt")" = "$last" ]
done
Check "prefix: the group says why" grep -qx "FAIL: the Wine prefix could not be set up" "$WORK/group-prefix/out.txt"

# --- Build: a build folder configured only when it needs it ---

PROJECT="$WORK/project"
mkdir -p "$PROJECT"
# Each configure adds a line with FLAVOUR to configures.txt; thing is built when named, other with all
cat > "$PROJECT/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.13)
project(scratch NONE)
set(FLAVOUR "a" CACHE STRING "")
file(APPEND ${CMAKE_BINARY_DIR}/configures.txt "${FLAVOUR}\n")
add_custom_target(thing COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/thing.built)
add_custom_target(other ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/other.built)
EOF
BUILD="$PROJECT/build"

Configures()
{
    cat "$BUILD/configures.txt" 2> /dev/null | tr '\n' ' ' | sed 's/ $//'
}

# What is done | Build's arguments | the configures so far, by FLAVOUR | built
BUILD_CASES=(
    "a new folder               |                  thing | a         | thing"
    "nothing changed            |                  thing | a         | thing"
    "an option changed          | -DFLAVOUR=b      thing | a b       | thing"
    "the same option again      | -DFLAVOUR=b      thing | a b       | thing"
    "an option left out         |                  thing | a b       | thing"
    "all targets                | -DFLAVOUR=b            | a b       | other"
    "another build type         | -DCMAKE_BUILD_TYPE=Debug thing | a b b | thing"
    "no type, which is Release  |                  thing | a b b b   | thing"
    "the cache removed          |                  thing | a b b b a | thing"
)
for row in "${BUILD_CASES[@]}"; do
    IFS='|' read -r what arguments configures built <<< "$row"
    what="$(echo $what)"
    configures="$(echo $configures)"
    built="$(echo $built)"
    echo "=== Build: $what"
    [ "$what" != "the cache removed" ] || rm -f "$BUILD/CMakeCache.txt"
    rm -f "$BUILD/thing.built" "$BUILD/other.built"
    # shellcheck disable=SC2086
    ROOT="$PROJECT" Build "$BUILD" $arguments > "$WORK/build.log" 2>&1
    Check "$what: Build succeeds" [ $? -eq 0 ]
    Check "$what: configured as '$configures' (got '$(Configures)')" [ "$(Configures)" = "$configures" ]
    Check "$what: $built is built" [ -f "$BUILD/$built.built" ]
    Check "$what: and nothing else" [ "$(cd "$BUILD" && ls *.built)" = "$built.built" ]
done

# --- Build of a MinGW build: glslang built for it once, its prefix passed on ---

echo "=== Build for Windows"
GLSLANG_VERSION="$(dpkg-query -W -f='${Version}' glslang-dev)"
GLSLANG_BUILT="$PROJECT/build/glslang-windows-$GLSLANG_VERSION"
mkdir -p "$GLSLANG_BUILT"
echo "$GLSLANG_VERSION" > "$GLSLANG_BUILT/built"
ROOT="$PROJECT" Build "$PROJECT/windows" "$WINDOWS_TOOLCHAIN" thing > "$WORK/windows.log" 2>&1
Check "a Windows build of a glslang built before succeeds" [ $? -eq 0 ]
Check "without building it again" [ -z "$(grep -F "Building glslang" "$WORK/windows.log")" ]
Check "and is given its prefix" grep -qxF "ZUNA_GLSLANG_PREFIX:UNINITIALIZED=$GLSLANG_BUILT" "$PROJECT/windows/CMakeCache.txt"
ROOT="$PROJECT" Build "$PROJECT/native" thing > "$WORK/native.log" 2>&1
Check "a native build is not" [ -z "$(grep ZUNA_GLSLANG_PREFIX "$PROJECT/native/CMakeCache.txt")" ]
# A build cut short left no stamp: it is made again, from sources apt checks. Debian's
# removed keys signed none of today's archive, so taken for its keyring they refuse it.
rm "$GLSLANG_BUILT/built"
GLSLANG_KEYRING=/usr/share/keyrings/debian-archive-removed-keys.gpg ROOT="$PROJECT" \
    Build "$PROJECT/windows-unsigned" "$WINDOWS_TOOLCHAIN" thing > "$WORK/unsigned.log" 2>&1
Check "sources that the keyring given did not sign fail the build" [ $? -ne 0 ]
Check "as apt says" grep -qE "is not signed|NO_PUBKEY" "$WORK/unsigned.log"
Check "having tried to make glslang again" grep -qF "Building glslang $GLSLANG_VERSION" "$WORK/unsigned.log"
Check "nothing of them is built" [ ! -e "$GLSLANG_BUILT" ] && [ ! -e "$PROJECT/build/glslang-windows-$GLSLANG_VERSION.work/build" ]
Check "nor the build configured" [ ! -e "$PROJECT/windows-unsigned/CMakeCache.txt" ]

# --- StatOf and Running: a name with parentheses and spaces, and a process gone ---

echo "=== StatOf"
ODD="$WORK/odd) (name"
cp "$(command -v sleep)" "$ODD"
"$ODD" 100000 &
odd=$!
Started "$odd"
# Its name is the shell's until the fork has made it the program
HasName()
{
    StatOf "$1" && [ "$STAT_NAME" = "$2" ]
}
Check "StatOf reads its name, parentheses and spaces in it" WaitFor 30 HasName "$odd" "odd) (name"
start="$STAT_START"
Check "its parent, this shell" [ "$STAT_PARENT" = "$$" ]
Check "its state, not a zombie ('$STAT_STATE')" [ "$STAT_STATE" = S -o "$STAT_STATE" = R ]
Check "its start, a number of clock ticks ('$start')" [ "$start" -gt 0 ]
Check "Running with its start" Running "$odd" "$start"
Check "not Running with another start" NotRunning "$odd" $((start + 1))
kill "$odd"
wait "$odd" 2> /dev/null
Check "not Running once it has ended" NotRunning "$odd" "$start"
Check "StatOf is false for it" [ "$(StatOf "$odd" && echo read)" = "" ]

# --- UseWinePrefix: a prefix left half made is made again, whole ---

echo "=== Wine prefix"
PREFIX="$WORK/wineprefix half made"
StartedPath "$PREFIX"
# What an interrupted wineboot can leave: a registry, and no drive for the host's files
mkdir -p "$PREFIX/drive_c/windows/system32" "$PREFIX/dosdevices"
echo "WINE REGISTRY Version 2" > "$PREFIX/system.reg"
HalfMade()
{
    ! PrefixIsWhole "$1"
}
Check "the half-made prefix is not taken as whole" HalfMade "$PREFIX"
( UseWinePrefix "$PREFIX" ) 2> "$WORK/prefix.err"
Check "UseWinePrefix makes it again" PrefixIsWhole "$PREFIX"
Check "with Z: the host's root" [ "$(readlink "$PREFIX/dosdevices/z:")" = / ]
Check "and says so" grep -qF "Setting up the Wine prefix $PREFIX" "$WORK/prefix.err"
( UseWinePrefix "$PREFIX" ) 2> "$WORK/prefix_again.err"
Check "a whole prefix is used as it is" [ ! -s "$WORK/prefix_again.err" ]
WINEPREFIX="$PREFIX" wineserver -k 2> /dev/null
WINEPREFIX="$PREFIX" wineserver -w 2> /dev/null
# What a wineboot on a loaded machine once left: the registry and the drives, and no DLLs
rm -rf "$PREFIX/drive_c/windows/system32"
mkdir "$PREFIX/drive_c/windows/system32"
Check "a prefix without the system's DLLs is not taken as whole" HalfMade "$PREFIX"
( UseWinePrefix "$PREFIX" ) 2> "$WORK/prefix_dlls.err"
Check "UseWinePrefix makes that one again" PrefixIsWhole "$PREFIX"
Check "with kernel32.dll" [ -f "$PREFIX/drive_c/windows/system32/kernel32.dll" ]
WINEPREFIX="$PREFIX" wineserver -k 2> /dev/null

# --- No trap but the shared one ---

echo "=== traps"
OWN_TRAPS="$(cd "$ROOT_DIR" && grep -n -E '^[[:space:]]*trap[[:space:]]' tools/* $(find tests -name '*.sh') | grep -v '^tools/lib.sh:')"
[ -z "$OWN_TRAPS" ] || echo "$OWN_TRAPS"
Check "no script of tools/ or tests/ but tools/lib.sh sets a trap (AtExit adds to it)" [ -z "$OWN_TRAPS" ]

Finish
