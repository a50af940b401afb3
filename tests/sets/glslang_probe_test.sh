#!/bin/bash
# The front end as each build links it: glslang_probe (tests/sets/glslang_probe.cpp)
# parses a stage whose operations' places are known and every stage of data/ and the
# gallery that the inspector parses, and refuses a broken one on its line.
#   glslang_probe_test.sh native PROBE ROOT
#   glslang_probe_test.sh wine PROBE PROBE.exe ROOT   the Windows build under Wine, which
#                                                     must print what the native one does
# Needs WORK_DIR in the environment (ctest sets it).
set -uo pipefail

KIND="$1"
PROBE="$(realpath "$2")"
if [ "$KIND" = wine ]; then
    WINDOWS_PROBE="$(realpath "$3")"
    SOURCE_ROOT="$(realpath "$4")"
else
    SOURCE_ROOT="$(realpath "$3")"
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

WORK="$WORK_DIR/glslang_probe_$KIND"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
if [ "$KIND" = wine ]; then
    WinePrefix glslang_probe
fi

cat > places.vert << 'EOF_STAGE'
#version 330
layout(location = 0) in vec4 position;
out vec4 nextpos;
void main()
{
    float d = position.x - 1.0;
    float r = sqrt(d);
    nextpos = vec4(r) / log(d);
}
EOF_STAGE
sed 's/sqrt(d)/sqrt(d;/' places.vert > broken.vert

# The stages by kind, each under a name of its own, run from this folder so both
# builds print the same names
STAGES=(vertex places.vert)
for set_dir in "$SOURCE_ROOT/data" "$SOURCE_ROOT"/examples/*/; do
    set_name="$(basename "$set_dir")"
    for stage in tfvs rendervs rendergs; do
        cp "$set_dir/$stage.fx" "${set_name}_$stage.fx"
        kind=vertex
        [ "$stage" = rendergs ] && kind=geometry
        STAGES+=("$kind" "${set_name}_$stage.fx")
    done
done

# Probe PROGRAM KIND FILE OUT: its output, lines as Linux ends them, and its status
Probe()
{
    local status
    if [ "$1" = "$PROBE" ]; then
        "$1" "$2" "$3" > "$4.raw" 2> "$4.err"
    else
        wine "$1" "$2" "$3" > "$4.raw" 2> "$4.err"
    fi
    status=$?
    tr -d '\r' < "$4.raw" > "$4"
    return "$status"
}

Has()
{
    grep -qxF -- "$2" "$1"
}

# --- Natively: the places, every stage, the broken one ---

Check "the stage with known places parses" Probe "$PROBE" vertex places.vert places.txt
# glslang puts a call at its first argument: sqrt(d) at d
for line in "7:20: operation 207,  global float" "8:29: operation 204,  global float" \
    "8:20: operation 481,  temp 4-component vector of float" "0:7          sqrt ( global float)" \
    "0:8          log ( global float)"; do
    Check "its tree has '$line'" Has places.txt "$line"
done
for ((i = 0; i < ${#STAGES[@]}; i += 2)); do
    Check "${STAGES[i + 1]} parses as a ${STAGES[i]} stage" Probe "$PROBE" "${STAGES[i]}" "${STAGES[i + 1]}" "${STAGES[i + 1]}.txt"
    Check "${STAGES[i + 1]}: its tree has its main" grep -qE '^0:[0-9]+  Function Definition: main\(' "${STAGES[i + 1]}.txt"
done
Probe "$PROBE" vertex broken.vert broken.txt
Check "the broken stage is refused (status $?)" [ $? -eq 1 ]
Check "on its line" grep -qF "ERROR: broken.vert:7: '' :  syntax error" broken.txt

# --- Under Wine: the Windows build prints what the native one does, byte for byte ---

if [ "$KIND" = wine ]; then
    for ((i = 0; i < ${#STAGES[@]}; i += 2)); do
        Check "${STAGES[i + 1]}: the Windows build parses it" Probe "$WINDOWS_PROBE" "${STAGES[i]}" "${STAGES[i + 1]}" "${STAGES[i + 1]}.wine.txt"
        Check "${STAGES[i + 1]}: and prints the native build's tree and places" cmp -s "${STAGES[i + 1]}.txt" "${STAGES[i + 1]}.wine.txt"
    done
    Probe "$WINDOWS_PROBE" vertex broken.vert broken.wine.txt
    Check "the Windows build refuses the broken stage (status $?)" [ $? -eq 1 ]
    Check "with the native build's error" cmp -s broken.txt broken.wine.txt
fi
Finish
