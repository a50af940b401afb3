/*
 * Looks things up in shader text by plain text scanning, without parsing the language. Two
 * functions find a line by its number or by the declaration on it. CodeLines cuts the text into
 * lines stripped of their "//" comments, and VertexOutputComponents joins these again to count
 * what a vertex carries. FindWord, built on IsNameCharacter, keeps a short name from matching
 * inside a longer one. Nothing is kept between calls except constant tables and compiled patterns,
 * and null text gives an empty result.
 */
#include "sets/glsl_text.h"

#include <string.h>

#include <regex>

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
    // With CR LF breaks the cut at the line feed leaves the carriage return on the end.
    if (!found.empty() && found.back() == '\r')
        found.pop_back();
    return found;
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t FindWord(const std::string& line, const std::string& word, size_t from)
{
    // A hit inside a longer name is passed over and the search resumes one character on: "pos" in
    // "nextpos pos" is rejected at 4, after a "t", and found at 8.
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
        // The comment is cut before the search, so a name mentioned only there does not count as
        // declared. Cutting the tail leaves the columns before it unchanged.
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        size_t at = FindWord(line, name);
        if (at != std::string::npos) {
            size_t qualifier_at = FindWord(line, qualifier);
            // The qualifier must stand on the same line, left of the name. For "out vec4 colour;"
            // the name is at offset 9, so column is 10 and before is "out vec4 ".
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

// The components of a GLSL type, 0 for a type not counted (a block, a struct)
static int TypeComponents(const std::string& type)
{
    static const char* const ONE[] = {"float", "int", "uint", "bool"};
    for (const char* name : ONE)
        if (type == name)
            return 1;
    static const std::regex VECTOR(R"([biu]?vec([234]))");
    static const std::regex MATRIX(R"(mat([234])(?:x([234]))?)");
    std::smatch match;
    if (std::regex_match(type, match, VECTOR))
        return std::stoi(match[1].str());
    // A matrix with one size is square: mat3 gives 3 * 3 = 9, while mat2x3 gives 2 * 3 = 6.
    if (std::regex_match(type, match, MATRIX))
        return std::stoi(match[1].str()) * std::stoi(match[2].matched ? match[2].str() : match[1].str());
    return 0;
}

std::vector<std::string> CodeLines(const char* text)
{
    std::vector<std::string> lines;
    // Text that ends in a line feed yields one more, empty, line, so that an index plus 1 stays
    // the line number.
    for (const char* start = text; start != NULL;) {
        const char* end = strchr(start, '\n');
        std::string line = end == NULL ? std::string(start) : std::string(start, end - start);
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        lines.push_back(line);
        start = end == NULL ? NULL : end + 1;
    }
    return lines;
}

int VertexOutputComponents(const char* text, std::string* names)
{
    names->clear();
    if (text == NULL)
        return 0;
    // The text without its "//" comments
    int components = 0;
    std::string code;
    // The line feeds go back in, so words on neighbouring lines stay apart and the pattern below
    // can match a declaration written over several lines.
    for (const std::string& line : CodeLines(text))
        code += line + "\n";
    if (FindWord(code, "gl_Position") != std::string::npos) {
        components += 4;
        *names = "gl_Position";
    }
    if (FindWord(code, "gl_PointSize") != std::string::npos) {
        components += 1;
        *names += std::string(names->empty() ? "" : ", ") + "gl_PointSize";
    }
    static const std::regex OUTPUT(
        R"(\bout\s+(?:(?:highp|mediump|lowp|flat|smooth|noperspective)\s+)*(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    for (std::sregex_iterator it(code.begin(), code.end(), OUTPUT), end; it != end; ++it) {
        const std::smatch& match = *it;
        // An array counts once for each element: "out vec3 g_colour[2];" adds 3 * 2 = 6. A type
        // that TypeComponents does not count adds 0, yet its name is still listed.
        int count = match[3].matched ? std::stoi(match[3].str()) : 1;
        components += TypeComponents(match[1].str()) * count;
        *names += std::string(names->empty() ? "" : ", ") + match[2].str();
    }
    return components;
}
