# Sourced, not run: glslang for the Windows build. The Linux build links Debian's
# glslang-dev; the Windows build links the same version, built for MinGW-w64 from
# Debian's own source package with Debian's patches, so the two parse alike. Sourced
# by tools/lib.sh, whose Build makes it before it configures a MinGW build.
#   GlslangForWindows   builds it into GLSLANG_WINDOWS_PREFIX when not built yet
#                       (once a version), and sets GLSLANG_WINDOWS_PREFIX
#
# NOTE: the sources come through apt from the Debian archive this machine already
# uses, so apt checks the Release file's signature against Debian's keyring and
# every file's hash before anything is unpacked; dpkg-source checks the hashes again.
# Nothing downloaded is run but the build of the checked sources.

GLSLANG_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
GLSLANG_TOOLCHAIN_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/mingw-w64-x86_64.cmake"
# NOTE: Debian's patches that tie its build to the system's SPIR-V Tools through
# pkg-config (REQUIRED, and the host's, not MinGW's) and write its .pc files are left
# out: this build has no optimizer and no pkg-config; none of them touches the parser
GLSLANG_SKIPPED_PATCHES=" 0001-pkg-config-compatibility.patch glslang.pc-Add-missing-libraries.patch spirv.pc-Add-dependencies-on-SPIRV-Tools-and-glslang.patch "

GlslangForWindows()
{
    local version
    version="$(dpkg-query -W -f='${Version}' glslang-dev 2> /dev/null)" ||
        { echo "glslang-dev is not installed (tools/install-deps)" >&2; return 1; }
    GLSLANG_WINDOWS_PREFIX="$ROOT/build/glslang-windows-$version"
    # Written last: a build cut short is made again
    [ -f "$GLSLANG_WINDOWS_PREFIX/built" ] && return 0
    # One build at a time: two tools started at once on a fresh tree wait for the first
    local lock status=0
    mkdir -p "$ROOT/build"
    exec {lock}> "$ROOT/build/glslang-windows.lock"
    flock "$lock"
    [ -f "$GLSLANG_WINDOWS_PREFIX/built" ] || BuildGlslangForWindows "$version" || status=1
    exec {lock}>&-
    return "$status"
}

# BuildGlslangForWindows VERSION: fetched, checked, patched, built and installed
BuildGlslangForWindows()
{
    local version="$1"
    echo "Building glslang $version for the Windows build (once)" >&2
    local work="$ROOT/build/glslang-windows-$version.work"
    rm -rf "$work" "$GLSLANG_WINDOWS_PREFIX"
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"

    # The source entries of the Debian archive's suites this machine's apt reads, in
    # lists of our own: the machine's own apt state is left as it is
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Origin: Debian' 'Identifier: Packages' |
        sort -u | sed "s|^|deb-src [signed-by=$GLSLANG_KEYRING] |" > "$work/apt/sources.list"
    if [ ! -s "$work/apt/sources.list" ]; then
        echo "apt reads no suite of the Debian archive here: glslang's sources cannot be fetched" >&2
        return 1
    fi
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
    "${apt[@]}" update > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
    (cd "$work/source" && "${apt[@]}" source --download-only "glslang=$version") >> "$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; return 1; }

    # Debian's patches: the source package's own diff, then its quilt series but those
    # for its pkg-config
    local tree="$work/source/glslang" patch
    dpkg-source -q -x "$work/source/glslang_$version.dsc" "$tree" > /dev/null 2>> "$work/apt.log" ||
        { cat "$work/apt.log" >&2; return 1; }
    if [ -f "$tree/debian/patches/series" ]; then
        while read -r patch _; do
            [ -n "$patch" ] && [ "${patch:0:1}" != "#" ] || continue
            [[ "$GLSLANG_SKIPPED_PATCHES" != *" $patch "* ]] || continue
            patch -s -p1 -d "$tree" < "$tree/debian/patches/$patch" || return 1
        done < "$tree/debian/patches/series"
    fi

    # The front end alone: no SPIR-V optimizer, no HLSL, no remapper, no tests. Its
    # default resource limits are built only beside its programs, so they come too
    cmake -S "$tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$GLSLANG_TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTERNAL=OFF -DENABLE_OPT=OFF \
        -DENABLE_HLSL=OFF -DENABLE_GLSLANG_BINARIES=ON -DENABLE_SPVREMAPPER=OFF -DENABLE_CTEST=OFF \
        -DCMAKE_INSTALL_PREFIX="$GLSLANG_WINDOWS_PREFIX" > "$work/build.log" 2>&1 &&
        cmake --build "$work/build" -j "$(nproc)" >> "$work/build.log" 2>&1 &&
        cmake --install "$work/build" >> "$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log" >&2; echo "glslang's build failed; its log: $work/build.log" >&2; return 1; }
    echo "$version" > "$GLSLANG_WINDOWS_PREFIX/built"
    rm -rf "$work"
}
