#!/bin/bash
# The README's Layout names every product file: each source, header or resource
# under the product's folders, by its name or (for a .cpp beside its .h) its stem,
# and every product folder, each as a whole name: frame.cpp is not named by
# live_frame.cpp, nor x.rc by x.rc.in.
#   layout_test.sh ROOT
set -euo pipefail
ROOT="$1"
cd "$ROOT"
failures=0

# A character that can go on a file's name; a path's "/" is one before a name
NAME_CHARACTERS='-A-Za-z0-9_.'

Escaped()
{
    sed 's/[][\.*^$(){}+?|/]/\\&/g' <<< "$1"
}

# Named TEXT NAME [PATH]: NAME, or the file's whole PATH, stands in TEXT whole, with
# no name character either side, nor "/" before it: sets/x.cpp does not name app/x.cpp
Named()
{
    local pattern
    pattern="$(Escaped "$2")"
    [ -n "${3:-}" ] && pattern="$pattern|$(Escaped "$3")"
    grep -qE -- "(^|[^$NAME_CHARACTERS/])($pattern)([^$NAME_CHARACTERS]|$)" <<< "$1"
}

# NamedFolder TEXT FOLDER: FOLDER/ stands in TEXT, from the start of a path
NamedFolder()
{
    local pattern
    pattern="$(Escaped "$2/")"
    grep -qE -- "(^|[^$NAME_CHARACTERS/])$pattern" <<< "$1"
}

# The rule itself, on a text of its own: the function, whether it finds the name, the
# text, the name (a file's or a folder's) and the file's path
CASES=(
    "Named|yes|(\`live_frame.cpp\`)|live_frame.cpp"
    "Named|no|(\`live_frame.cpp\`)|frame.cpp"
    "Named|no|(\`set_build.cpp\`)|build.cpp"
    "Named|no|\`gl/gl_window.h\`, \`x11_window.cpp\`|window.cpp"
    "Named|no|\`gl/gl_window.h\`|gl_window.h"
    "Named|yes|\`gl/gl_window.h\`|gl_window.h|gl/gl_window.h"
    "Named|no|\`app/gl/gl_window.h\`|gl_window.h|gl/gl_window.h"
    "Named|no|\`check_report.cpp\`|report.cpp"
    "Named|no|\`utf8_code_page.rc.in\`|utf8_code_page.rc"
    "Named|yes|\`utf8_code_page.rc.in\`|utf8_code_page.rc.in"
    "Named|yes|main.cpp, at a line's end|main.cpp"
    "Named|yes|ends a line: main.cpp|main.cpp"
    "Named|no|\`frame_watchdog.cpp\`|watchdog.cpp"
    "NamedFolder|yes|\`app/check/report/\`|app/check/report"
    "NamedFolder|yes|    app/            what they share|app"
    "NamedFolder|yes|\`app/zuna/\`|app"
    "NamedFolder|no|\`app/zuna/\`|zuna"
    "NamedFolder|no|\`tests/support/\`|support"
    "NamedFolder|no|\`app/zuna2/\`|app/zuna"
)
for case in "${CASES[@]}"; do
    IFS='|' read -r rule expected text name path <<< "$case"
    seen=no
    "$rule" "$text" "$name" "$path" && seen=yes
    if [ "$seen" != "$expected" ]; then
        echo "FAIL: $rule '$text' $name: $seen, not $expected"
        failures=$((failures + 1))
    fi
done

LAYOUT="$(sed -n '/^## Layout$/,/^## /p' README.md)"
if [ -z "$LAYOUT" ]; then
    echo "FAIL: README.md has no Layout section"
    exit 1
fi

# Tracked, and new files not yet added
ProductFiles()
{
    git ls-files --cached --others --exclude-standard 'app/*' 'sets/*' 'particles/*' 'shaders/*' 'gl/*' 'platform/*' |
        grep -v 'CMakeLists.txt$' | sort -u
}

checked=0
while IFS= read -r file; do
    checked=$((checked + 1))
    name="$(basename "$file")"
    stem="${name%.*}"
    # foo.cpp is named by foo.cpp, or by foo.h where the two go together
    folder="$(dirname "$file")"
    if ! Named "$LAYOUT" "$name" "$file" && ! { [ "${name##*.}" = cpp ] && Named "$LAYOUT" "$stem.h" "$folder/$stem.h"; } &&
        ! { [ "${name##*.}" = h ] && Named "$LAYOUT" "$stem.cpp" "$folder/$stem.cpp"; }; then
        echo "FAIL: $file is not named in the README's Layout"
        failures=$((failures + 1))
    fi
done < <(ProductFiles)

while IFS= read -r folder; do
    if ! NamedFolder "$LAYOUT" "$folder"; then
        echo "FAIL: the folder $folder/ is not in the README's Layout"
        failures=$((failures + 1))
    fi
done < <(ProductFiles | xargs -n1 dirname | sort -u)

if [ "$checked" -lt 40 ]; then
    echo "FAIL: only $checked files read"
    failures=$((failures + 1))
fi
echo "$checked files looked for in the Layout, $failures not named"
[ "$failures" = 0 ]
