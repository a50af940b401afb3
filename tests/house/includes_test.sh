#!/bin/bash
# Includes run one way: a program's folder -> app -> sets -> particles -> shaders ->
# gl -> platform, and no program includes another's folder. Every product file's
# project includes are held to what its folder may reach, and no POSIX header is
# included outside platform/.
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
        app/*) echo "^($folder/[^/]+|app/[^/]+|sets/.*|particles/.*|shaders/.*|gl/.*|platform/.*)$" ;;
        app) echo '^(app/[^/]+|sets/.*|particles/.*|shaders/.*|gl/.*|platform/.*)$' ;;
        sets) echo '^(sets/.*|particles/.*|shaders/.*|gl/.*|platform/.*)$' ;;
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
done < <(git ls-files 'app/*.cpp' 'app/*.h' 'sets/*' 'particles/*' 'shaders/*' 'gl/*' 'platform/*' | grep -E '\.(cpp|h)$')

# POSIX's own headers (not the C library's): the platform layer alone may use them,
# so the system code and the companions build on Windows with any compiler
POSIX_HEADERS='^(unistd|fcntl|dirent|dlfcn|poll|pthread|termios|pwd|grp|libgen|glob|spawn|sys/.*|arpa/.*|netinet/.*)\.h$'
posix_checked=0
while IFS= read -r file; do
    while IFS= read -r included; do
        posix_checked=$((posix_checked + 1))
        if [[ "$included" =~ $POSIX_HEADERS ]]; then
            echo "FAIL: $file includes <$included>, a POSIX header, outside platform/"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$file")
done < <(git ls-files 'app/*' 'sets/*' 'particles/*' 'shaders/*' 'gl/*' | grep -E '\.(cpp|h)$')
if [ "$posix_checked" -lt 50 ]; then
    echo "FAIL: only $posix_checked system includes read"
    failures=$((failures + 1))
fi

# The check itself must have seen the layers' includes
if [ "$checked" -lt 50 ]; then
    echo "FAIL: only $checked includes read"
    failures=$((failures + 1))
fi
echo "$checked includes read, $failures out of their layer"
[ "$failures" = 0 ]
