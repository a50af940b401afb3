#include "platform/shell_words.h"

std::string PosixShellWord(const std::string& word)
{
    bool bare = !word.empty();
    for (unsigned char c : word) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
        bare = bare && (plain || std::string("_-./:,+@%").find((char)c) != std::string::npos);
    }
    if (bare)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string CmdShellWord(const std::string& word)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            backslashes++;
            quoted += c;
            continue;
        }
        if (c == '"') {
            // A quote in the word: its backslashes doubled, and the quote itself escaped
            quoted += std::string(backslashes + 1, '\\') + "\"";
        } else if (c == '%') {
            // Outside the quotes, where ^ escapes it: cmd looks for no variable named "^..."
            quoted += "\"^%\"";
        } else {
            quoted += c;
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote would escape it
    return quoted + std::string(backslashes, '\\') + "\"";
}
