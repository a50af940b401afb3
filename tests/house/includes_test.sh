#!/bin/bash
# Includes run one way: a program's folder -> app -> particles -> shaders -> gl ->
# platform, and no program includes another's folder. Every product file's
# project includes are held to what its folder may reach.
#   includes_test.sh ROOT
set -euo pipefail
ROOT="$1"
cd "$ROOT"
failures=0

# What a file in FOLDER may include, as a pattern of the included path
Allowed()
{
    local folder="$1"
    case "$folder" in
        app/*) echo "^($folder/[^/]+|app/[^/]+|particles/.*|shaders/.*|gl/.*|platform/.*)$" ;;
        app) echo '^(app/[^/]+|particles/.*|shaders/.*|gl/.*|platform/.*)$' ;;
        particles) echo '^(particles/.*|shaders/.*|gl/.*|platform/.*)$' ;;
        shaders) echo '^(shaders/.*|gl/.*|platform/.*)$' ;;
        gl) echo '^(gl/.*|platform/.*)$' ;;
        platform) echo '^platform/.*$' ;;
    esac
}

checked=0
while IFS= read -r file; do
    folder="$(dirname "$file")"
    allowed="$(Allowed "$folder")"
    while IFS= read -r included; do
        checked=$((checked + 1))
        if ! [[ "$included" =~ $allowed ]]; then
            echo "FAIL: $file includes $included, which its folder $folder may not reach"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'app/*.cpp' 'app/*.h' 'particles/*' 'shaders/*' 'gl/*' 'platform/*' | grep -E '\.(cpp|h)$')

# The check itself must have seen the layers' includes
if [ "$checked" -lt 50 ]; then
    echo "FAIL: only $checked includes read"
    failures=$((failures + 1))
fi
echo "$checked includes read, $failures out of their layer"
[ "$failures" = 0 ]
