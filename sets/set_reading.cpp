/*
 * Walks the set's files in order and turns each into either a text that can be compiled or a
 * finding that says why its stage is left out. The size is checked before the read, and the checks
 * on the read text come after it, so a file gets at most one finding here. Files are opened by
 * bare name, which works only while the working directory is the folder passed as absolute_dir;
 * that folder and the user's own name for it serve for the messages.
 */
#include "sets/set_reading.h"

#include <filesystem>

#include "sets/utf8_path.h"

std::string PathInSet(const std::string& dir, int file)
{
    return Utf8String(Utf8Path(dir) / SET_FILE_NAMES[file]);
}

static void FindOnFile(const ShaderSetTexts& set, int file, const std::string& absolute_dir, Findings* findings)
{
    const char* name = SET_FILE_NAMES[file];
    const ShaderText& text = set.files[file];
    // The problem text is a prefix that the file's name completes, and stays empty when the read
    // met no problem.
    std::string printed = text.problem != nullptr ? std::string(text.problem) + name : "";
    std::string path = PathInSet(set.dir, file);
    std::filesystem::path searched = Utf8Path(absolute_dir) / name;
    std::error_code error;
    // This form of exists reports through error instead of throwing, so a path that cannot be
    // examined also counts as missing. It is tested first, so that a missing file is not described
    // as unreadable or empty.
    if (!std::filesystem::exists(searched, error))
        AddFinding(findings, path, NO_LINE, NO_LINE, "error",
                   "missing: no file at " + Utf8String(searched) + "; its stage is left out");
    else if (!printed.empty())
        AddFinding(findings, path, NO_LINE, NO_LINE, "error",
                   "cannot be read as a shader file (zuna prints '" + printed + "'): " + Utf8String(searched) +
                       "; its stage is left out");
    else if (text.Text() == NULL)
        AddFinding(findings, path, NO_LINE, NO_LINE, "warning",
                   "empty: " + Utf8String(searched) + " holds no text; its stage is left out");
}

// The size of a regular file under name (through any link), 0 for anything else
static uintmax_t FileBytes(const char* name)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error))
        return 0;
    uintmax_t bytes = std::filesystem::file_size(name, error);
    // On failure file_size gives the largest uintmax_t, which would pass for an oversized file if
    // error were not checked.
    return error ? 0 : bytes;
}

void ReadShaderSet(ShaderSetTexts* set, const std::string& absolute_dir, Findings* findings)
{
    // Each file as zuna reads it, but one too large for any shader is never read:
    // its text would be held whole, and a driver given it takes gigabytes
    for (int file = 0; file < SET_FILE_COUNT; file++) {
        const char* name = SET_FILE_NAMES[file];
        uintmax_t bytes = FileBytes(name);
        // Exactly 67,108,864 bytes is still read; one more is refused.
        if (bytes > MOST_SHADER_BYTES) {
            set->files[file] = ShaderText();
            AddFinding(findings, PathInSet(set->dir, file), NO_LINE, NO_LINE, "error",
                       "too large for a shader file: " + Utf8String(Utf8Path(absolute_dir) / name) + " holds " +
                           Grouped((long long)bytes) + " bytes, and the companions read none over " +
                           Grouped((long long)MOST_SHADER_BYTES) + " (64 MiB); it is not read and its stage is left out");
            // Going on to FindOnFile would add a second finding, since the cleared text looks
            // empty.
            continue;
        }
        set->files[file] = ReadShaderText(name);
        FindOnFile(*set, file, absolute_dir, findings);
    }
}
