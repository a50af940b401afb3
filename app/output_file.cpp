#include "app/output_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>

#include "platform/output_target.h"
#include "sets/utf8_path.h"

namespace fs = std::filesystem;

// What a name that is no regular file is, in a user's words
static std::string NotAFile(const fs::file_status& status)
{
    switch (status.type()) {
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a FIFO (a named pipe), not a file";
    case fs::file_type::character:
    case fs::file_type::block:
        return "it is a device, not a file";
    case fs::file_type::socket:
        return "it is a socket, not a file";
    default:
        return "it is not a regular file";
    }
}

std::string WhyOutputRefused(const std::string& path, std::string* target)
{
    if (path.empty())
        return "'' names no file";
    std::error_code error;
    fs::path out = Utf8Path(path);
    *target = path;
    if (fs::is_symlink(fs::symlink_status(out, error))) {
        fs::path named = fs::canonical(out, error);
        if (error)
            return "it is a link to nothing there (" + error.message() + ")";
        *target = Utf8String(named);
        out = named;
    }
    // First: Windows shows NUL as a file, and Wine a FIFO or a device as nothing there
    std::string device = WhyNotADiskFile(*target);
    if (!device.empty())
        return device;
    fs::file_status status = fs::status(out, error);
    if (!fs::exists(status)) {
        fs::path folder = out.parent_path();
        if (!folder.empty() && !fs::is_directory(folder, error))
            return "there is no folder " + Utf8String(folder);
        return "";
    }
    if (!fs::is_regular_file(status))
        return NotAFile(status);
    // No write bit at all: read-only even to a user the system lets write anything
    const fs::perms WRITE_BITS = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & WRITE_BITS) == fs::perms::none)
        return "it is read-only";
    // Opened to write without a byte changed: the system's own answer for this user
    FILE* file = fopen(target->c_str(), "r+b");
    if (file == NULL)
        return std::string("it cannot be written (") + strerror(errno) + ")";
    fclose(file);
    if (OwnedByAnotherUser(*target))
        return "it belongs to another user";
    return "";
}
