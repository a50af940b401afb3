#!/bin/bash
# Keeps the guide's quotes of zuna-check true: every ```check-output block of
# docs/shaders.md is what the real checker prints in the case named above it.
#   check_blocks_test.sh PATH_TO_zuna-check [CASE...]
# GUIDE (default docs/shaders.md) and WORK_DIR (default build/guide-check) may be set.
#
# A block belongs to the comment right above it (only blank lines between):
#   <!-- check: typo -->
#   ```check-output
#   $ zuna-check typo --frames 30
#   typo/tfvs.fx:76:5: error: ...
#   ```
# Its first line is the command, which bash runs as written, zuna-check being the
# real one, in a scratch folder that holds the case's set: a copy of data/ in a
# folder named after the case (or the case's SET_NAME), changed by the Prepare of
# tests/guide/check_cases/NAME.sh, run in that folder (a case without one checks
# data/ as shipped). The block's other lines must be all that the command printed
# on standard output, exactly and in order, and its exit status the case's STATUS
# (0 unless it says). No placeholder: on one driver every figure is the same each
# run, but for times, which vary with the machine's load, and the primitives out of
# the clipper, which llvmpipe counts one or two apart from run to run: a figure
# before " ms", the ratio before " times" and the count before " out of the
# clipper" are each compared as "#".
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
CHECKER="$(realpath "$1")"
shift
GUIDE="${GUIDE:-$ROOT/docs/shaders.md}"
WORK="${WORK_DIR:-$ROOT/build/guide-check}"
DATA_DIR="$ROOT/data"
CASES_DIR="$HERE/check_cases"
KIND=native
source "$ROOT/tests/support/e2e_lib.sh"
source "$HERE/command_blocks.sh"
# Every build prints its whole log, warnings included, not a cached build's none
export MESA_SHADER_CACHE_DISABLE=true

rm -rf "$WORK"
mkdir -p "$WORK/blocks" "$WORK/numbered"

# Changed DIR: whether the case changed any of the four files of data/
Changed()
{
    local name
    for name in tfvs.fx rendervs.fx rendergs.fx renderfs.fx; do
        if [ ! -f "$1/$name" ] || ! cmp -s "$DATA_DIR/$name" "$1/$name"; then
            return 0
        fi
    done
    return 1
}

# The lines with every time, ratio of times and count out of the clipper as "#"
TimesHidden()
{
    sed -E 's/[0-9]+(\.[0-9]+)? ms/# ms/g; s/[0-9]+(\.[0-9]+)? times/# times/g
            s/[0-9,]+ out of the clipper/# out of the clipper/g' "$1"
}

# Differences EXPECTED PRINTED: the first lines that differ, those figures aside, if any
Differences()
{
    diff --label "the guide's block" --label "what zuna-check printed" -u <(TimesHidden "$1") <(TimesHidden "$2") |
        head -n 20
}

RunCase()
{
    local case="$1" block="$WORK/blocks/$1" scratch="$WORK/$1"
    if [ ! -f "$CASES_DIR/$case.sh" ]; then
        Check "$case: the case exists in tests/guide/check_cases" false
        return
    fi
    if [ ! -f "$block.txt" ]; then
        Check "$case: the guide quotes it" false
        return
    fi
    unset -f Prepare
    STATUS=0
    SET_NAME="$case"
    source "$CASES_DIR/$case.sh"
    echo "--- case $case: $(cat "$block.command")"

    mkdir -p "$scratch/$SET_NAME"
    cp "$DATA_DIR"/*.fx "$scratch/$SET_NAME/"
    if declare -F Prepare > /dev/null; then
        (cd "$scratch/$SET_NAME" && Prepare)
        Check "$case: the change applies to data/" Changed "$scratch/$SET_NAME"
    fi

    (
        cd "$scratch" || exit 99
        export CHECKER
        exec bash -c 'zuna-check() { "$CHECKER" "$@"; }; '"$(cat "$block.command")"
    ) > "$scratch/out.txt" 2> "$scratch/err.txt"
    local status=$?
    Check "$case: exit status $STATUS ($status)" [ "$status" -eq "$STATUS" ]
    local differences
    differences="$(Differences "$block.txt" "$scratch/out.txt")"
    [ -n "$differences" ] && echo "$differences"
    Check "$case: the block on line $(cat "$block.line") of $(basename "$GUIDE") is what zuna-check printed" \
        [ -z "$differences" ]
}

# After the shared trap has ended the X server and Wine prefix, Finish gives the count
AtExit Finish
problems="$(ExtractCommandBlocks check zuna-check)"
[ -n "$problems" ] && echo "$problems"
Check "every check-output block names a case and starts with its command, and every check comment has a block" \
    [ -z "$problems" ]
QUOTED=()
for block in "$WORK"/blocks/*.txt; do
    [ -f "$block" ] && QUOTED+=("$(basename "$block" .txt)")
done
Check "the guide quotes zuna-check" [ "${#QUOTED[@]}" -gt 0 ]
for file in "$CASES_DIR"/*.sh; do
    name="$(basename "$file" .sh)"
    Check "check case $name is quoted in the guide" [ -f "$WORK/blocks/$name.txt" ]
done

StartTestXvfb
if [ $# -gt 0 ]; then
    CASES=("$@")
else
    CASES=("${QUOTED[@]}")
fi
for CASE in "${CASES[@]}"; do
    RunCase "$CASE"
done
