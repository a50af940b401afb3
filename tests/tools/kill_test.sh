#!/bin/bash
# A killed end-to-end script leaves nothing running: tests/zuna/e2e/e2e_test.sh is started, and
# once its program's window is up it is killed, each of three ways:
#   tree  as ctest's timeout does: the script stopped, then each child's tree
#         likewise, each process killed with SIGKILL after its children
#   TERM  SIGTERM to the script alone, as kill(1) sends it
#   INT   SIGINT to the script alone
# Then none of the processes it had started (its X server, the program, under Wine
# the wineserver of its prefix and every process there) may be left.
#   kill_test.sh native PATH_TO_zuna
#   kill_test.sh wine PATH_TO_zuna.exe
# Needs what e2e_test.sh needs in the environment (ctest sets it).
set -uo pipefail

KIND="$1"
PROGRAM="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

KILLED_WORK="$WORK_DIR/killed$KIND"
mkdir -p "$KILLED_WORK"
# The scripts killed by a signal remove their prefix; the one killed outright cannot
StartedPath "$KILLED_WORK/wineprefixe2e_"

# Every process as "PID PARENT START STATE NAME", in one pass
ProcessTable()
{
    local file pid
    for file in /proc/[0-9]*/stat; do
        pid="${file//[^0-9]/}"
        StatOf "$pid" && echo "$pid $STAT_PARENT $STAT_START $STAT_STATE $STAT_NAME"
    done
}

# Descendants TABLE PID: every process below PID in TABLE
Descendants()
{
    awk -v top="$2" '
        { parent[$1] = $2; order[NR] = $1 }
        END {
            below[top] = 1
            do {
                grew = 0
                for (i = 1; i <= NR; i++)
                    if (!(order[i] in below) && (parent[order[i]] in below)) { below[order[i]] = 1; grew = 1 }
            } while (grew)
            for (i = 1; i <= NR; i++)
                if (order[i] != top && (order[i] in below)) print order[i]
        }' "$1"
}

# The processes of a Wine prefix, wineserver among them, found by their environment
InPrefix()
{
    grep -l -z -x -F "WINEPREFIX=$1" /proc/[0-9]*/environ 2> /dev/null | sed -E 's|^/proc/([0-9]+)/environ$|\1|'
}

ChildrenOf()
{
    awk -v parent="$1" '$2 == parent { print $1 }' <(ProcessTable)
}

# As ctest ends a test that ran past its timeout
KillTree()
{
    kill -STOP "$1" 2> /dev/null
    local child
    for child in $(ChildrenOf "$1"); do
        KillTree "$child"
    done
    kill -KILL "$1" 2> /dev/null
}

# Left LIST: prints the recorded processes still running; true if there are none
NoneLeft()
{
    local pid start name left=0
    while read -r pid start name; do
        if Running "$pid" "$start"; then
            echo "  still running: $pid $name"
            left=1
        fi
    done < "$1"
    [ "$left" = 0 ]
}

Listed()
{
    grep -q -E " $2$" "$1"
}

for way in tree TERM INT; do
    echo "=== killed by $way"
    log="$KILLED_WORK/$way.log"
    list="$KILLED_WORK/$way.processes"
    # An asynchronous command of a script ignores SIGINT; the script under test gets it as ctest gives it
    WORK_DIR="$KILLED_WORK" env --default-signal=INT "$HERE/../zuna/e2e/e2e_test.sh" "$KIND" "$PROGRAM" > "$log" 2>&1 &
    script=$!
    Started "$script"
    Check "$way: the script's program shows its window" WaitFor 300 grep -q "^PASS: window named ZUNA appears$" "$log"

    # Held still while its processes are listed, so that it cannot move on meanwhile;
    # a signal sent while it is stopped arrives as it goes on
    kill -STOP "$script"
    ProcessTable > "$KILLED_WORK/table"
    {
        Descendants "$KILLED_WORK/table" "$script"
        if [ "$KIND" = wine ]; then
            InPrefix "$KILLED_WORK/wineprefixe2e_"
        fi
    } | sort -u | while read -r pid; do
        awk -v pid="$pid" '$1 == pid { print $1, $3, $5 }' "$KILLED_WORK/table"
    done > "$list"
    echo "its processes:"
    sed 's/^/  /' "$list"
    Check "$way: among them its X server" Listed "$list" Xvfb
    Check "$way: and the program" Listed "$list" "zuna(\.exe)?"
    if [ "$KIND" = wine ]; then
        Check "$way: and the wineserver of its prefix" Listed "$list" "wineserver(64)?"
    fi

    case "$way" in
    tree) KillTree "$script" ;;
    *)
        kill -s "$way" "$script"
        kill -CONT "$script"
        ;;
    esac
    wait "$script" 2> /dev/null
    echo "the script ended with status $?; its output's last lines:"
    tail -n 3 "$log" | sed 's/^/  /'
    if [ "$way" = tree ]; then
        # SIGKILL has been sent to each; a wineserver ends once its last client has
        Check "$way: none of them is left" WaitFor 60 NoneLeft "$list"
    else
        # The trap has ended them before the script exits
        Check "$way: none of them is left once the script has ended" NoneLeft "$list"
    fi
done

Finish
