#include "platform/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

bool OwnedByAnotherUser(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && status.st_uid != geteuid();
}

// A POSIX system's file types are std::filesystem's own
std::string WhyNotADiskFile(const std::string&)
{
    return "";
}
