// A word for a command line that a user copies and runs as printed, quoted for
// the shell of the build that prints it: a POSIX shell natively, cmd on Windows.
#pragma once

#include <string>

// As a POSIX shell reads it back: bare when nothing in it is special, else in
// single quotes, each quote in it as '\''
std::string PosixShellWord(const std::string& word);
// As cmd and the C runtime's argument rules read it back: in double quotes, a
// backslash run before a quote doubled, and each % outside them escaped (^%),
// since cmd expands %NAME% even within quotes
std::string CmdShellWord(const std::string& word);
// The one of the two for this build's own shell (the build picks the file that says which)
std::string ShellWord(const std::string& word);
