#include "platform/shell_words.h"

// A Windows build's user runs its commands in cmd
std::string ShellWord(const std::string& word)
{
    return CmdShellWord(word);
}
