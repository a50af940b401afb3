#!/bin/bash
# Compiles and links every shader set under glslangValidator, the Khronos reference
# compiler: the render program's three stages together, tfvs.fx alone. Arguments
# are set directories, or directories holding sets (examples/). Fails on any error.
set -uo pipefail
source "$(dirname "$0")/../../tools/lib.sh"

if ! command -v glslangValidator > /dev/null; then
    echo "glslangValidator is missing (tools/install-deps installs glslang-tools)"
    exit 1
fi

SETS=()
for dir in "$@"; do
    if [ -f "$dir/tfvs.fx" ]; then
        SETS+=("$dir")
    else
        for sub in "$dir"/*/; do
            SETS+=("${sub%/}")
        done
    fi
done
if [ ${#SETS[@]} -eq 0 ]; then
    echo "no shader sets found in: $*"
    exit 1
fi

WORK="$(mktemp -d)"
StartedPath "$WORK"

# NOTE: glslangValidator's -S sets one stage for every file on its command line, so
# each file goes in under a name whose extension gives its stage.
failed=0
checked=0
index=0
for set in "${SETS[@]}"; do
    name="$(basename "$set")"
    index=$((index + 1))
    copy="$WORK/$index-$name"
    mkdir -p "$copy"
    for file in tfvs.fx rendervs.fx rendergs.fx renderfs.fx; do
        if [ ! -f "$set/$file" ]; then
            echo "FAIL $name: no $file"
            checked=$((checked + 1))
            failed=$((failed + 1))
        fi
    done
    cp "$set/tfvs.fx" "$copy/tfvs.vert" 2> /dev/null
    cp "$set/rendervs.fx" "$copy/rendervs.vert" 2> /dev/null
    cp "$set/rendergs.fx" "$copy/rendergs.geom" 2> /dev/null
    cp "$set/renderfs.fx" "$copy/renderfs.frag" 2> /dev/null
    for program in "tfvs.vert" "rendervs.vert rendergs.geom renderfs.frag"; do
        checked=$((checked + 1))
        files=()
        for file in $program; do
            files+=("$copy/$file")
        done
        output="$(glslangValidator -l "${files[@]}" 2>&1)"
        status=$?
        if [ $status -ne 0 ] || grep -q "ERROR" <<< "$output"; then
            echo "FAIL $name: $program"
            echo "$output"
            failed=$((failed + 1))
        else
            echo "ok   $name: $program"
        fi
    done
done

echo "$((checked - failed)) passed, $failed failed"
# A run that found no set checked nothing, and has failed
if [ $checked -eq 0 ]; then
    echo "FAIL: no program of any set was checked"
    exit 1
fi
[ $failed -eq 0 ]
