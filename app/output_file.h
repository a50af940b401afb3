// The files the programs beside zuna write for a user (a report, a CSV): only a
// regular file the user may write, or one not there yet, never a device, a FIFO,
// a folder, a read-only file, one of another user or one in no folder.
#pragma once

#include <string>

// Why path may not be written, or "" with *target the file to write: path itself,
// or for a symbolic link the file it names, which is written through and the link kept
std::string WhyOutputRefused(const std::string& path, std::string* target);
