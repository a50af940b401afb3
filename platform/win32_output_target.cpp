#include "platform/output_target.h"

#include <windows.h>

// A file replaced on Windows takes the folder's rights, not a user of its own
bool OwnedByAnotherUser(const std::string&)
{
    return false;
}

std::string WhyNotADiskFile(const std::string& path)
{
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
