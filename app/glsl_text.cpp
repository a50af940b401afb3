/*
 * Finds places in shader source by plain text scan: a line by its number, a whole word in a line,
 * and the line that declares a name. Line numbers count from 1, while FindWord gives an offset
 * from 0, which FindDeclaration turns into a column from 1.
 */
#include "app/glsl_text.h"

#include <string.h>

std::string SourceLine(const char* text, int line)
{
    if (text == NULL || line < 1)
        return "";
    const char* start = text;
    for (int number = 1; number < line; number++) {
        start = strchr(start, '\n');
        if (start == NULL)
            return "";
        start++;
    }
    const char* end = strchr(start, '\n');
    std::string found = end == NULL ? std::string(start) : std::string(start, end - start);
    // With CRLF line ends the cut at the newline leaves the carriage return behind.
    if (!found.empty() && found.back() == '\r')
        found.pop_back();
    return found;
}

static bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t FindWord(const std::string& line, const std::string& word, size_t from)
{
    // A refused hit moves the search on by one character: for "pos" in "nextpos pos" the hit at 4
    // follows a t, so 8 is returned.
    for (size_t at = line.find(word, from); at != std::string::npos; at = line.find(word, at + 1)) {
        bool starts = at == 0 || !IsNameCharacter(line[at - 1]);
        bool ends = at + word.size() >= line.size() || !IsNameCharacter(line[at + word.size()]);
        if (starts && ends)
            return at;
    }
    return std::string::npos;
}

Declaration FindDeclaration(const char* text, const char* qualifier, const std::string& name)
{
    Declaration found;
    if (text == NULL)
        return found;
    const char* start = text;
    for (int number = 1;; number++) {
        const char* end = strchr(start, '\n');
        std::string line = end == NULL ? std::string(start) : std::string(start, end - start);
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        size_t at = FindWord(line, name);
        if (at != std::string::npos) {
            size_t qualifier_at = FindWord(line, qualifier);
            // In "out vec4 color" the name is at 9, so the column is 10 and before is "out vec4 ".
            if (qualifier_at != std::string::npos && qualifier_at < at) {
                found.line = number;
                found.column = (int)at + 1;
                found.before = line.substr(0, at);
                return found;
            }
        }
        if (end == NULL)
            return found;
        start = end + 1;
    }
}
