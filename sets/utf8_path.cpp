#include "sets/utf8_path.h"

std::filesystem::path Utf8Path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8String(const std::filesystem::path& path)
{
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string DeviceNamed(const std::string& utf8)
{
    // NOTE: Windows makes a reserved name (NUL, CON, COM1, with any extension) the
    // path of its device, \\.\NAME, when it makes a path absolute, and opens that
    // device for such a name in any folder; no file is there
    std::filesystem::path given = Utf8Path(utf8);
    for (const std::filesystem::path& path : {given, given.filename()}) {
        std::error_code error;
        std::string absolute = Utf8String(std::filesystem::absolute(path, error));
        if (!error && !path.empty() && absolute.rfind("\\\\.\\", 0) == 0)
            return absolute;
    }
    return "";
}
