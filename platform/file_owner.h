// Who owns a file, as far as a rename over it would change that: a POSIX file
// keeps its user, and a page renamed over it becomes the writer's. Windows keeps
// no such owner on a file the programs write, so there the answer is no; the build
// picks the file that says which.
#pragma once

#include <string>

// Whether the file at path (a UTF-8 name) belongs to a user other than the one running
bool OwnedByAnotherUser(const std::string& path);
