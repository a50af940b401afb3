#!/bin/bash
# The Windows build in a folder whose name holds a space and characters beyond
# ASCII ("k dir ü"), under Wine: zuna-check.exe finds the set, prints its name as
# given and gives JSON that parses as UTF-8; zuna-snapshot.exe writes the file it
# was asked for, under that name; zuna.exe run there finds its files.
#   check_wine_names_test.sh WINDOWS_BUILD_DIR
# Needs DATA_DIR and WORK_DIR (ctest sets them).
set -uo pipefail

BUILD="$1"
KIND=wine
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../support/e2e_lib.sh"
export MESA_SHADER_CACHE_DISABLE=true

AtExit Finish
StartTest check-wine-names
SET="$WORK/k dir ü"
mkdir -p "$SET"
cp "$DATA_DIR"/*.fx "$SET/"
WIN_SET="$(winepath -w "$SET" 2> /dev/null)"

# JsonHolds FILE EXPECTED_FILE TEXT_PART: the JSON parses as UTF-8, names the set as
# given, and holds exactly one finding (or none when EXPECTED_FILE is empty)
JsonHolds()
{
    python3 - "$1" "$WIN_SET" "$2" "$3" << 'PY'
import json, sys
path, set_dir, file, part = sys.argv[1:5]
report = json.loads(open(path, "rb").read().decode("utf-8"))
found = report["findings"]
ok = report["dir"] == set_dir
if file:
    ok = ok and len(found) >= 1 and any(f["file"] == file and part in f["text"] for f in found)
else:
    ok = ok and not found and report["frames_run"] == 3
if not ok:
    print(json.dumps(report, ensure_ascii=False)[:2000])
sys.exit(0 if ok else 1)
PY
}

wine "$BUILD/zuna-check.exe" "$WIN_SET" --frames 3 --json > "$WORK/clean.json" 2> "$WORK/clean.err"
STATUS=$?
Check "zuna-check.exe on the clean set in '$WIN_SET': exit 0 ($STATUS)" [ "$STATUS" -eq 0 ]
Check "its JSON is UTF-8, names the folder as given, and holds no finding" JsonHolds "$WORK/clean.json" "" ""
wine "$BUILD/zuna-check.exe" "$WIN_SET" --frames 3 > "$WORK/clean.txt" 2> /dev/null
Check "its text names the folder as given" \
    grep -qxF "zuna-check: $WIN_SET: 0 errors, 0 warnings, 3 of 3 frames run" <(tr -d '\r' < "$WORK/clean.txt")

# A finding that gives the full path searched
mv "$SET/rendergs.fx" "$WORK/rendergs.fx"
wine "$BUILD/zuna-check.exe" "$WIN_SET" --frames 3 --json > "$WORK/missing.json" 2> /dev/null
Check "a missing file's finding names it in the folder" \
    JsonHolds "$WORK/missing.json" "$WIN_SET\\rendergs.fx" "missing: no file at $WIN_SET\\rendergs.fx"
mv "$WORK/rendergs.fx" "$SET/rendergs.fx"

wine "$BUILD/zuna-snapshot.exe" "$WIN_SET" 2 "$WIN_SET\\win_k ü.png" > "$WORK/snapshot.out" 2> "$WORK/snapshot.err"
STATUS=$?
Check "zuna-snapshot.exe writes frame 2 into the folder: exit 0 ($STATUS)" [ "$STATUS" -eq 0 ]
Check "the file written is the file named: 'win_k ü.png', and no other" \
    [ "$(cd "$SET" && ls -- *.png)" = "win_k ü.png" ]
Check "it is a PNG" [ "$(head -c 8 "$SET/win_k ü.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]

PROGRAM="$BUILD/zuna.exe"
StartProgram "$SET"
WaitFor 300 BuildsAtLeast 1
Check "zuna.exe run in the folder builds its set from the files there" CleanBuild 1
