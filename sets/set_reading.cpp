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
    std::string printed = text.problem != nullptr ? std::string(text.problem) + name : "";
    std::string path = PathInSet(set.dir, file);
    std::filesystem::path searched = Utf8Path(absolute_dir) / name;
    std::error_code error;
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

void ReadShaderSet(ShaderSetTexts* set, const std::string& absolute_dir, Findings* findings)
{
    static_cast<SetTexts&>(*set) = ReadSetTexts();
    for (int file = 0; file < SET_FILE_COUNT; file++)
        FindOnFile(*set, file, absolute_dir, findings);
}
