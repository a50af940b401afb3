/*
 * Turns what a GLSL compiler message says, a line number or quoted names, into a place in the
 * shader's source text. All searches run on a copy from CodeOf, which blanks comments without
 * moving a byte, so a place found in the copy holds in the source. LinesNumbered undoes the
 * renumbering of #line, and FileLine picks among its candidates by the names the message quotes.
 * QuotedPlace works from the message's wording alone, while FindVariableDeclaration is given a
 * name and a qualifier and walks the tokens. FileLine and QuotedPlace give no place when the
 * evidence fits several.
 */
#include "sets/log_places.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <regex>

#include "sets/findings.h"
#include "sets/glsl_text.h"

// The text with its comments blanked and, when asked, its preprocessor lines too;
// every other byte and every line break where it was, so offsets, lines and columns
// stay the file's own
static std::string CodeOf(const char* text, bool blank_directives)
{
    std::string code = text == NULL ? "" : text;
    for (size_t at = 0; at < code.size();) {
        size_t end = at;
        if (code.compare(at, 2, "//") == 0) {
            end = code.find('\n', at);
        } else if (code.compare(at, 2, "/*") == 0) {
            end = code.find("*/", at + 2);
            end = end == std::string::npos ? end : end + 2;
        } else {
            at++;
            continue;
        }
        // An unclosed comment, or a "//" on a last line without a line feed, leaves end at npos,
        // the largest size_t; this cuts it to the text's end.
        end = std::min(end, code.size());
        for (; at < end; at++)
            if (code[at] != '\n')
                code[at] = ' ';
    }
    // Comments go first, so a directive that follows a comment on its line has only blanks before
    // its '#' and is still recognised below.
    if (!blank_directives)
        return code;
    // A byte-order mark stands before the first line's directive
    size_t line_start = code.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (line_start < code.size()) {
        size_t first = code.find_first_not_of(" \t", line_start);
        size_t line_end = std::min(code.find('\n', line_start), code.size());
        // On a blank line first is the line feed itself or npos, neither of which is below
        // line_end, so nothing is filled.
        if (first < line_end && code[first] == '#')
            std::fill(code.begin() + first, code.begin() + line_end, ' ');
        line_start = line_end + 1;
    }
    return code;
}

// code split at each line feed, a CR before it left out
static std::vector<std::string> LinesOf(const std::string& code)
{
    // The result has at least one line: empty text gives one empty line, and text ending in a line
    // feed gives an empty last one.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = code.find('\n', start);
        std::string line = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The line and column of a byte of code
static TextPlace PlaceAt(const std::string& code, size_t offset)
{
    TextPlace place;
    place.line = 1 + (int)std::count(code.begin(), code.begin() + offset, '\n');
    // The search starts one byte before offset, so a line feed standing at offset counts as the
    // end of its own line. Offset 0 has no byte before it and is handled apart. Columns count
    // bytes, not characters.
    size_t line_start = code.rfind('\n', offset == 0 ? 0 : offset - 1);
    line_start = offset == 0 || line_start == std::string::npos ? 0 : line_start + 1;
    place.column = (int)(offset - line_start) + 1;
    return place;
}

// Whether a "#line" may stand in the text, a '#' and blanks before "line"
static bool MayHoldLineDirective(const char* text)
{
    // A cheap test that may say yes for a "#line" inside a comment; LinesNumbered then decides on
    // text with the comments blanked.
    for (const char* at = strstr(text, "line"); at != NULL; at = strstr(at + 1, "line")) {
        const char* before = at;
        while (before > text && (before[-1] == ' ' || before[-1] == '\t'))
            before--;
        if (before > text && before[-1] == '#')
            return true;
    }
    return false;
}

// Gives the file lines, counted from 1, that the compiler would call number. There can be several,
// since #line may repeat a number, or none when the numbering can't be known.
std::vector<int> LinesNumbered(const char* text, int number)
{
    // Most texts have none, and a long log is read a message at a time
    if (text == NULL || !MayHoldLineDirective(text))
        return number > 0 ? std::vector<int>{number} : std::vector<int>{};
    std::vector<std::string> lines = LinesOf(CodeOf(text, false));
    static const std::regex VERSION(R"(^(?:\xEF\xBB\xBF)?\s*#\s*version\s+(\d+)(\s+es\b)?.*)");
    static const std::regex LINE(R"(^\s*#\s*line\b(.*)$)");
    // At most nine digits, so std::stoi and the added 1 stay within int. The optional second
    // number, the source string's, is accepted and ignored.
    static const std::regex LITERAL(R"(^\s+(\d{1,9})(?:\s+\d{1,9})?\s*$)");
    static const std::regex OPENS(R"(^\s*#\s*if(?:n?def)?\b.*)");
    static const std::regex CLOSES(R"(^\s*#\s*endif\b.*)");
    // Without #version the text is GLSL 1.10
    int after_directive = 1;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, VERSION)) {
            int version = std::stoi(match[1].str());
            bool es = match[2].matched || version == 100;
            after_directive = !es && version < 330 ? 1 : 0;
            break;
        }
    }
    std::vector<int> numbered_so;
    int numbered = 1;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        // Tested before the line is read as a directive, because a #line still carries the number
        // of the count it ends.
        if (numbered == number)
            numbered_so.push_back((int)i + 1);
        std::smatch match;
        if (std::regex_match(lines[i], OPENS)) {
            depth++;
        } else if (std::regex_match(lines[i], CLOSES)) {
            // Held at 0 so that a stray #endif can't make a later #if look like top level. #else
            // and #elif need no case, as they leave the depth unchanged.
            depth = std::max(depth - 1, 0);
        } else if (std::regex_match(lines[i], match, LINE)) {
            std::string rest = match[1].str();
            std::smatch literal;
            // Under #if it may be skipped, and a macro's value is the preprocessor's to know
            if (depth > 0 || !std::regex_match(rest, literal, LITERAL))
                return {};
            // This is already the next line's number, so the increment below must be skipped.
            numbered = std::stoi(literal[1].str()) + after_directive;
            continue;
        }
        numbered++;
    }
    if (numbered_so.empty() && number >= numbered)
        numbered_so.push_back((int)lines.size() + 1 + number - numbered);
    return numbered_so;
}

bool IsGlslWord(const std::string& word)
{
    // The whole word must match, so "float" is a GLSL word and "floats" is not. Built-in functions
    // such as sqrt aren't listed and count as names.
    static const std::regex GLSL_WORD(
        R"((?:void|bool|u?int|float|double|[biud]?vec[234]|d?mat[234](?:x[234])?|[iu]?sampler\w*|struct|)"
        R"(in|out|inout|uniform|buffer|const|flat|smooth|noperspective|centroid|sample|patch|varying|)"
        R"(attribute|layout|invariant|precise|highp|mediump|lowp|precision|true|false|return|if|else|)"
        R"(for|while|do|break|continue|discard|switch|case|default))");
    return std::regex_match(word, GLSL_WORD);
}

// The names a message quotes (`name', 'name', "name") and the gl_ names it gives
// bare, GLSL's own words left out
static std::vector<std::string> QuotedNames(const std::string& message)
{
    static const std::regex QUOTED(R"([`'"]([A-Za-z_][A-Za-z0-9_]*)['"])");
    static const std::regex BUILT_IN(R"(\b(gl_[A-Za-z0-9_]+))");
    // Quoted names come first, then bare gl_ ones; a quoted gl_ name fits both forms and is kept
    // once.
    std::vector<std::string> names;
    for (const std::regex* form : {&QUOTED, &BUILT_IN})
        for (std::sregex_iterator it(message.begin(), message.end(), *form), end; it != end; ++it) {
            std::string name = (*it)[1].str();
            if (!IsGlslWord(name) && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    return names;
}

// A single candidate is returned without looking at the message. Several are narrowed to those
// whose code holds a quoted name, and unless exactly one is left the answer is NO_LINE.
int FileLine(const char* text, int number, const std::string& message)
{
    std::vector<int> lines = LinesNumbered(text, number);
    if (lines.size() > 1) {
        // Directives are blanked here so that a name inside a #define doesn't count. Line breaks
        // survive, so the numbers from LinesNumbered still index these lines.
        std::vector<std::string> code_lines = LinesOf(CodeOf(text, true));
        std::vector<std::string> names = QuotedNames(message);
        std::vector<int> quoting;
        for (int line : lines)
            for (const std::string& name : names)
                if (line <= (int)code_lines.size() && FindWord(code_lines[line - 1], name) != std::string::npos) {
                    quoting.push_back(line);
                    // One name is enough; going on could list the same line twice and make it look
                    // ambiguous.
                    break;
                }
        lines = quoting;
    }
    return lines.size() == 1 ? lines[0] : NO_LINE;
}

struct Token {
    std::string text;
    // Byte offset in the tokenised code, which PlaceAt turns into a line and column.
    size_t at;
};

// code's names, numbers and single marks, in order
static std::vector<Token> TokensOf(const std::string& code)
{
    // Marks come one at a time, so "+=" is two tokens; callers compare only with single marks such
    // as "(" or ";".
    static const std::regex TOKEN(R"([A-Za-z_][A-Za-z0-9_]*|[0-9][A-Za-z0-9_.]*|\S)");
    std::vector<Token> tokens;
    for (std::sregex_iterator it(code.begin(), code.end(), TOKEN), end; it != end; ++it)
        tokens.push_back({it->str(), (size_t)it->position()});
    return tokens;
}

// The index of the token that closes the one at open ("(" or "{"), or the count
static size_t Closing(const std::vector<Token>& tokens, size_t open)
{
    // Only the opener's own kind is counted. For "( a ( b ) )" the depth runs 1, 1, 2, 2, 1, 0 and
    // the result is index 5. Callers must allow for the token count coming back when nothing
    // closes it.
    const std::string opens = tokens[open].text;
    const std::string closes = opens == "(" ? ")" : "}";
    int depth = 0;
    for (size_t i = open; i < tokens.size(); i++) {
        depth += tokens[i].text == opens ? 1 : tokens[i].text == closes ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return tokens.size();
}

// The one definition (not a prototype) of the function type name(...)
static TextPlace FunctionDefinition(const std::string& code, const std::string& type, const std::string& name)
{
    std::vector<Token> tokens = TokensOf(code);
    std::vector<size_t> definitions;
    for (size_t i = 0; i + 2 < tokens.size(); i++) {
        if (tokens[i].text != type || tokens[i + 1].text != name || tokens[i + 2].text != "(")
            continue;
        size_t close = Closing(tokens, i + 2);
        // A body right after the parameter list sets a definition apart from a prototype.
        // Parameter types aren't compared, so two overloads with the same return type leave no
        // single answer.
        if (close + 1 < tokens.size() && tokens[close + 1].text == "{")
            definitions.push_back(tokens[i + 1].at);
    }
    return definitions.size() == 1 ? PlaceAt(code, definitions[0]) : TextPlace();
}

// The one input block ("in Name { ... } name;") whose instance is not an array
static TextPlace UnarrayedInputBlock(const std::string& code)
{
    std::vector<Token> tokens = TokensOf(code);
    std::vector<size_t> blocks;
    for (size_t i = 0; i + 2 < tokens.size(); i++) {
        if (tokens[i].text != "in" || tokens[i + 2].text != "{")
            continue;
        size_t end = Closing(tokens, i + 2);
        bool array = false;
        // Looks only between the closing brace and the semicolon: "} v[];" is an array, while an
        // array among the block's members isn't seen.
        for (size_t j = end; j < tokens.size() && tokens[j].text != ";"; j++)
            array = array || tokens[j].text == "[";
        if (!array)
            blocks.push_back(tokens[i + 1].at);
    }
    return blocks.size() == 1 ? PlaceAt(code, blocks[0]) : TextPlace();
}

// The message's forms are tried from the most exact: a quoted signature, then quoted names, then
// the wording about input arrays. The first form that applies decides, even when it finds no
// place.
TextPlace QuotedPlace(const char* text, const std::string& message)
{
    if (text == NULL)
        return TextPlace();
    std::string code = CodeOf(text, true);
    static const std::regex SIGNATURE(R"(`([A-Za-z_]\w*) ([A-Za-z_]\w*)\([^)]*\)')");
    std::smatch match;
    if (std::regex_search(message, match, SIGNATURE))
        return FunctionDefinition(code, match[1].str(), match[2].str());
    std::vector<std::string> names = QuotedNames(message);
    if (!names.empty()) {
        std::vector<std::string> lines = LinesOf(code);
        TextPlace last;
        for (const std::string& name : names) {
            TextPlace place;
            for (size_t i = 0; i < lines.size(); i++) {
                size_t at = FindWord(lines[i], name);
                if (at == std::string::npos)
                    continue;
                // On more than one line: which is meant is a guess
                if (place.line != NO_LINE)
                    return TextPlace();
                place.line = (int)i + 1;
                place.column = (int)at + 1;
            }
            if (place.line == NO_LINE)
                return TextPlace();
            if (place.line > last.line)
                last = place;
        }
        return last;
    }
    if (message.find("inputs must be arrays") != std::string::npos)
        return UnarrayedInputBlock(code);
    return TextPlace();
}

// Whether a name comes after token i, as one after a type does
static bool NameFollows(const std::vector<Token>& tokens, size_t i)
{
    if (i + 1 >= tokens.size())
        return false;
    // isalpha is undefined for negative values, which a plain char can hold when a stray non-ASCII
    // byte became a token.
    unsigned char first = (unsigned char)tokens[i + 1].text[0];
    return isalpha(first) || first == '_';
}

// Finds the first mention of name outside functions and parentheses that has qualifier earlier in
// the same statement. That covers later names in a list, as b in "uniform float a, b;". NULL text
// gives no tokens and so no place.
TextPlace FindVariableDeclaration(const char* text, const char* qualifier, const std::string& name)
{
    std::string code = CodeOf(text, true);
    std::vector<Token> tokens = TokensOf(code);
    size_t statement = 0;
    int depth = 0;
    int parentheses = 0;
    for (size_t i = 0; i < tokens.size(); i++) {
        const std::string& token = tokens[i].text;
        if (token == "(") {
            parentheses++;
        } else if (token == ")") {
            parentheses--;
        } else if (token == "{" && depth == 0 && i > 0 && tokens[i - 1].text == ")") {
            // A function's body: what it declares is its own
            i = Closing(tokens, i);
            // No semicolon ends a function, so the statement has to be restarted here; otherwise
            // an "in" from the parameter list would seem to qualify the next declaration.
            statement = i + 1;
        } else if (token == "{") {
            depth++;
        } else if (token == "}") {
            depth--;
        } else if (token == ";" && depth == 0) {
            // Semicolons inside braces don't restart the statement, so in "uniform B { vec4 a;
            // vec4 b; };" the member b still finds "uniform" before it.
            statement = i + 1;
        } else if (token == name && parentheses == 0 && depth <= 1 && !NameFollows(tokens, i)) {
            for (size_t j = statement; j < i; j++)
                if (tokens[j].text == qualifier)
                    return PlaceAt(code, tokens[i].at);
        }
    }
    return TextPlace();
}
