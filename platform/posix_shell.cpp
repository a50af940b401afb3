#include "platform/shell_words.h"

// A native build's user runs its commands in a POSIX shell
std::string ShellWord(const std::string& word)
{
    return PosixShellWord(word);
}
