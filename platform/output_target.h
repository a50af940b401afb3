// What a file a program writes for a user is, where the system knows more than
// std::filesystem says: whose it is, as a rename over it would change that (a POSIX
// file keeps its user; Windows keeps none of its own on the files the programs
// write), and whether Windows opens it as a device (NUL, CON, a pipe; under Wine a
// FIFO or a character device too), which its attributes show as a file. The build
// picks the file that says which.
#pragma once

#include <string>

// Whether the file at path (a UTF-8 name) belongs to a user other than the one running
bool OwnedByAnotherUser(const std::string& path);
// "" for a file on a disk, or none there; else what it is, in a user's words ("it is a device, not a file")
std::string WhyNotADiskFile(const std::string& path);
