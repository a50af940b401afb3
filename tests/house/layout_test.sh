#!/bin/bash
# The README's Layout names every product file: each source, header or resource
# under the product's folders, by its name or (for a .cpp beside its .h) its stem,
# and every product folder.
#   layout_test.sh ROOT
set -euo pipefail
ROOT="$1"
cd "$ROOT"
failures=0

LAYOUT="$(sed -n '/^## Layout$/,/^## /p' README.md)"
if [ -z "$LAYOUT" ]; then
    echo "FAIL: README.md has no Layout section"
    exit 1
fi

checked=0
while IFS= read -r file; do
    checked=$((checked + 1))
    name="$(basename "$file")"
    stem="${name%.*}"
    # foo.cpp is named by foo.cpp, or by foo.h where the two go together
    if ! grep -qF -- "$name" <<< "$LAYOUT" && ! grep -qF -- "$stem.cpp" <<< "$LAYOUT" &&
        ! grep -qF -- "$stem.h" <<< "$LAYOUT"; then
        echo "FAIL: $file is not named in the README's Layout"
        failures=$((failures + 1))
    fi
done < <(git ls-files 'app/*' 'sets/*' 'particles/*' 'shaders/*' 'gl/*' 'platform/*' | grep -v 'CMakeLists.txt$')

while IFS= read -r folder; do
    if ! grep -qF -- "$folder/" <<< "$LAYOUT"; then
        echo "FAIL: the folder $folder/ is not in the README's Layout"
        failures=$((failures + 1))
    fi
done < <(git ls-files 'app/*' 'sets/*' 'particles/*' 'shaders/*' 'gl/*' 'platform/*' | xargs -n1 dirname | sort -u)

if [ "$checked" -lt 40 ]; then
    echo "FAIL: only $checked files read"
    failures=$((failures + 1))
fi
echo "$checked files looked for in the Layout, $failures not named"
[ "$failures" = 0 ]
