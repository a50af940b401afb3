// File names as the programs beside zuna take and print them, in UTF-8, and as
// std::filesystem holds them. On Windows a narrow path is read in a code page
// that std::filesystem does not take as UTF-8; on Linux these change nothing.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path Utf8Path(const std::string& utf8);
std::string Utf8String(const std::filesystem::path& path);

// The device a path names, as Windows gives it ("\\.\NUL" for NUL, NUL.html,
// C:\\out\\nul.png or \\.\NUL); "" for a path to a file or a folder, and always on Linux
std::string DeviceNamed(const std::string& utf8);
