#include "platform/output_target.h"

#include <windows.h>

// A file replaced on Windows takes the folder's rights, not a user of its own
bool OwnedByAnotherUser(const std::string&)
{
    return false;
}

std::string WhyNotADiskFile(const std::string& path)
{
    // The device namespace, \\.\NUL, \\.\CON or //./COM1, whether it opens or not
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && path[2] == '.' && separator(path[3]))
        return "it is a device, not a file";
    // Opened for no access at all: its type is asked, nothing read or written
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type == FILE_TYPE_CHAR)
        return "it is a device, not a file";
    if (type == FILE_TYPE_PIPE)
        return "it is a pipe, not a file";
    return "";
}
