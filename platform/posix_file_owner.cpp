/*
 * Compares a file's owner with the effective user.
 */
#include "platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

bool OwnedByAnotherUser(const std::string& path)
{
    // stat follows symlinks; if it fails, the answer is false.
    struct stat status;
    return stat(path.c_str(), &status) == 0 && status.st_uid != geteuid();
}
