#!/bin/bash
# Every program in the Windows archive imports only DLLs that a bare Windows has:
# its system libraries and the C runtime (msvcrt, or UCRT's api-ms-win-crt-*).
#   imports_test.sh ARCHIVE
# Needs WORK_DIR in the environment (ctest sets it).
set -uo pipefail

ARCHIVE="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
KIND=imports
source "$HERE/../support/e2e_lib.sh"

WORK="$WORK_DIR/imports"
rm -rf "$WORK"
mkdir -p "$WORK"

# The DLLs a program imports, one a line, as objdump names them
DllImports()
{
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }'
}

# True if the names (one a line, on standard input) are some, and all system DLLs
OnlySystemDlls()
{
    local names
    names="$(cat)"
    [ -n "$names" ] || return 1
    [ -z "$(echo "$names" | grep -viE '^(kernel32|user32|gdi32|opengl32|msvcrt)\.dll$|^api-ms-win-crt-[a-z0-9-]+\.dll$')" ]
}

OnlySystemDllsIn()
{
    DllImports "$1" | OnlySystemDlls
}

RefusesList()
{
    ! echo "$1" | tr ' ' '\n' | grep -v '^$' | OnlySystemDlls
}

AcceptsList()
{
    echo "$1" | tr ' ' '\n' | grep -v '^$' | OnlySystemDlls
}

# --- The check itself: what it lets through and what it refuses ---
while IFS='|' read -r verdict names; do
    if [ "$verdict" = accepts ]; then
        Check "accepts [$names]" AcceptsList "$names"
    else
        Check "refuses [$names]" RefusesList "$names"
    fi
done << 'EOF_TABLE'
accepts|GDI32.dll KERNEL32.dll msvcrt.dll OPENGL32.dll USER32.dll
accepts|kernel32.dll opengl32.dll api-ms-win-crt-runtime-l1-1-0.dll api-ms-win-crt-stdio-l1-1-0.dll
refuses|GDI32.dll KERNEL32.dll msvcrt.dll libstdc++-6.dll
refuses|KERNEL32.dll msvcrt.dll libwinpthread-1.dll
refuses|KERNEL32.dll msvcrt.dll libgcc_s_seh-1.dll
refuses|KERNEL32.dll msvcrt.dll.bak
refuses|
EOF_TABLE

# A C++ program linked the default way brings the GCC runtime DLLs: refused
printf '#include <iostream>\nint main() { std::cout << "probe\\n"; }\n' > "$WORK/probe.cpp"
x86_64-w64-mingw32-g++-posix "$WORK/probe.cpp" -o "$WORK/probe.exe"
echo "imports of a C++ program linked without -static:"
DllImports "$WORK/probe.exe" | sed 's/^/  /'
Check "that program imports libstdc++-6.dll" grep -qx "libstdc++-6.dll" <(DllImports "$WORK/probe.exe")
Check "and is refused" RefusesList "$(DllImports "$WORK/probe.exe" | tr '\n' ' ')"

# --- The programs in the archive ---
Check "the Windows archive is there" [ -f "$ARCHIVE" ]
unzip -q "$ARCHIVE" -d "$WORK/unpacked"
EXES="$(find "$WORK/unpacked" -name '*.exe' | sort)"
Check "it holds zuna.exe" grep -q "/zuna\.exe$" <(echo "$EXES")
for exe in $EXES; do
    echo "imports of $(basename "$exe"):"
    DllImports "$exe" | sed 's/^/  /'
    Check "$(basename "$exe") imports only system DLLs" OnlySystemDllsIn "$exe"
done

Finish
