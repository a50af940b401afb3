#!/bin/bash
# Includes run one way: a program's folder -> app -> sets -> particles -> shaders ->
# gl -> platform, and no program includes another's folder. Every product file's
# project includes are held to what its folder may reach, and no POSIX header is
# included outside platform/. The particle buffers are named in particles/ alone.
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

# The particle buffers are particles/'s own: outside it no product file names them
# (the name of their header and source aside) or includes the header declaring them
STORE_NAME='\bparticle_buffers\b(?!\.(h|cpp)\b)'
NamesStore()
{
    grep -qP -- "$STORE_NAME" <<< "$1" || grep -qF -- 'particles/particle_store.h' <<< "$1"
}
# The rule itself, on lines it must take and lines it must leave
while IFS='|' read -r verdict line; do
    if [ "$verdict" = names ] && ! NamesStore "$line"; then
        echo "FAIL: the store rule misses: $line"
        failures=$((failures + 1))
    elif [ "$verdict" = leaves ] && NamesStore "$line"; then
        echo "FAIL: the store rule takes: $line"
        failures=$((failures + 1))
    fi
done << 'EOF_TABLE'
names|        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
names|    memset(particle_buffers, 0, sizeof(particle_buffers));
names|#include "particles/particle_store.h"
leaves|#include "particles/particle_buffers.h"
leaves|  particles/particle_buffers.cpp
leaves|static int extra_particle_buffers_made = 0;
EOF_TABLE
store_files=0
while IFS= read -r file; do
    store_files=$((store_files + 1))
    while IFS= read -r hit; do
        echo "FAIL: $file:$hit names the particle buffers, which are particles/'s own"
        failures=$((failures + 1))
    done < <(grep -nP -- "$STORE_NAME|particles/particle_store\.h" "$file" || true)
done < <(git ls-files 'app/*' 'sets/*' 'shaders/*' 'gl/*' 'platform/*' 'bench/*' | grep -E '\.(cpp|h)$')
if [ "$store_files" -lt 50 ]; then
    echo "FAIL: only $store_files files looked at for the particle buffers"
    failures=$((failures + 1))
fi

# The check itself must have seen the layers' includes
if [ "$checked" -lt 50 ]; then
    echo "FAIL: only $checked includes read"
    failures=$((failures + 1))
fi
echo "$checked includes read, $failures out of their layer"
[ "$failures" = 0 ]
