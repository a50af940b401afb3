#!/bin/bash
# An archive from tools/package, unpacked into a fresh folder and started there
# as a user would, on an X server of its own:
#   package_test.sh windows DIST_DIR   (cd folder && wine zuna.exe, as Explorer starts it)
#   package_test.sh linux DIST_DIR     (cd folder && ./zuna)
# Needs SOURCE_DIR, VERSION and WORK_DIR in the environment (ctest sets them).
set -uo pipefail

OS="$1"
DIST="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../support/e2e_lib.sh"

NAME="zuna-$VERSION-$OS-x86_64"
if [ "$OS" = windows ]; then
    KIND=wine
    ARCHIVE="$DIST/$NAME.zip"
    PROGRAM=zuna.exe
    EXE=.exe
else
    KIND=native
    ARCHIVE="$DIST/$NAME.tar.gz"
    PROGRAM=./zuna
    EXE=
fi
WORK="$WORK_DIR/$OS"
rm -rf "$WORK"
# A space in the path, as under many a Windows user folder
UNPACKED="$WORK/unpacked here"
mkdir -p "$UNPACKED"

# --- The archive: one folder named like it, holding what a user needs ---
Check "tools/package left $NAME" [ -f "$ARCHIVE" ]
if [ "$OS" = windows ]; then
    unzip -q "$ARCHIVE" -d "$UNPACKED"
else
    tar -xzf "$ARCHIVE" -C "$UNPACKED"
fi
Check "it unpacks into one folder, $NAME/" [ "$(ls -A "$UNPACKED")" = "$NAME" -a -d "$UNPACKED/$NAME" ]
FOLDER="$UNPACKED/$NAME"
FILES="$(cd "$FOLDER" && find . -type f | sed 's|^\./||' | sort)"
echo "files in the folder:"
echo "$FILES" | sed 's/^/  /'

for file in "zuna$EXE" "zuna-snapshot$EXE" "zuna-check$EXE" "zuna-live$EXE" tfvs.fx rendervs.fx rendergs.fx renderfs.fx README.txt LICENSE; do
    Check "$file is at the folder's root" [ -f "$FOLDER/$file" ]
done
for file in tfvs.fx rendervs.fx rendergs.fx renderfs.fx; do
    Check "$file is the shipped one" cmp -s "$SOURCE_DIR/data/$file" "$FOLDER/$file"
done
Check "LICENSE is the tree's" cmp -s "$SOURCE_DIR/LICENSE" "$FOLDER/LICENSE"
Check "README.txt names the version" grep -qx "zuna $VERSION" "$FOLDER/README.txt"
if [ -d "$SOURCE_DIR/examples" ]; then
    Check "examples/ is the tree's" diff -r "$SOURCE_DIR/examples" "$FOLDER/examples"
    Check "README.txt tells how to run an example" grep -q "cd examples" "$FOLDER/README.txt"
fi
if [ -f "$SOURCE_DIR/docs/shaders.md" ]; then
    Check "docs/shaders.md is the tree's" cmp -s "$SOURCE_DIR/docs/shaders.md" "$FOLDER/docs/shaders.md"
    Check "README.txt points to it" grep -q "docs/shaders.md" "$FOLDER/README.txt"
fi
Check "nothing else is in it" [ -z "$(echo "$FILES" | grep -vxE "(zuna|zuna-snapshot|zuna-check|zuna-live)${EXE//./\\.}"'|[a-z]+\.fx|README\.txt|LICENSE|examples/.+|docs/shaders\.md')" ]
if [ "$OS" = linux ]; then
    Check "./zuna is executable" [ -x "$FOLDER/zuna" ]
fi

WindowOrExit()
{
    HasWindow || Exited
}

# --- Started in its folder: the build lines, the particles, Esc quits with 0 ---
StartTestXvfb
if [ "$KIND" = wine ]; then
    StartedPath "$WORK/wineprefix"
    UseWinePrefix "$WORK/wineprefix" || Fail "the Wine prefix could not be set up"
fi
StartProgram "$FOLDER"
# A program that cannot start (a DLL missing, say) exits: no use waiting on
WaitFor 300 WindowOrExit
Check "window named ZUNA appears" HasWindow
if ! HasWindow; then
    Finish
fi
WINDOW="$(FindWindow)"
Check "the first build prints its lines" WaitFor 300 BuildsAtLeast 1
Check "they are the five lines of a clean build" CleanBuild 1
Check "particles are drawn" WaitFor 300 ShowsParticles "$WINDOW" "$WORK/first.png"
Lit "$WORK/first.png"
echo "lit share of the client area: $LIT_SHARE"
Check "a fair share of the client area is lit" Above "$LIT_SHARE" 0.05
SendKey "$WINDOW" Escape
Check "Esc ends the run" WaitFor 120 Exited
Check "Esc exits 0" [ "$(ExitStatus)" = 0 ]

Finish
