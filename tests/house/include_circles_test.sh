#!/bin/bash
# No circle of includes among app/'s files: a file and its header are one piece,
# and no piece reaches itself again through the pieces it includes, directly or
# through a chain, so each can be read (and tested) over those below it alone.
#   include_circles_test.sh ROOT
set -euo pipefail
ROOT="$1"
cd "$ROOT"

# "app/live/live_build" for app/live/live_build.cpp and .h
Piece()
{
    echo "${1%.*}"
}

edges=0
pairs=""
while IFS= read -r file; do
    while IFS= read -r included; do
        [[ "$included" == app/* ]] || continue
        edges=$((edges + 1))
        pairs+="$(Piece "$file") $(Piece "$included")"$'\n'
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'app/*' | grep -E '\.(cpp|h)$')

failures=0
# tsort names the pieces of each circle it meets
if ! loops="$(tsort <<< "$pairs" 2>&1 >/dev/null)"; then
    # One line a circle: "a -> b -> c"
    while IFS= read -r circle; do
        echo "FAIL: app/'s includes go round: $circle"
        failures=$((failures + 1))
    done < <(awk '/input contains a loop/ { if (line != "") print line; line = ""; next }
                  /^tsort: / { sub(/^tsort: /, ""); line = line == "" ? $0 : line " -> " $0 }
                  END { if (line != "") print line }' <<< "$loops")
    if [ "$failures" = 0 ]; then
        echo "FAIL: tsort could not order app/'s includes: $loops"
        failures=1
    fi
fi
# The check itself must have seen app/'s own includes
if [ "$edges" -lt 50 ]; then
    echo "FAIL: only $edges includes of app/ read"
    failures=$((failures + 1))
fi
echo "$edges includes of app/ read, $failures circle(s) found"
[ "$failures" = 0 ]
