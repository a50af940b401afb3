#include "platform/file_owner.h"

// A file replaced on Windows takes the folder's rights, not a user of its own
bool OwnedByAnotherUser(const std::string&)
{
    return false;
}
