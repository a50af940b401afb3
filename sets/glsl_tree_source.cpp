/*
 * Prepares a shader stage's text for scanning and finds the extent of statements, expressions and
 * tokens in it. ReadStageSource comes first: it overwrites comments and directives with spaces, so
 * the scans need not know about either, and records where each line starts. The length of the text
 * does not change, so an offset into the blanked code is also valid in the original. SourceOffset
 * and LineAndColumn convert between such offsets and 1-based positions. The other functions work
 * on offsets alone, keep no state, and take brackets and blanks as their landmarks.
 */
#include "sets/glsl_tree_source.h"

#include <string.h>

#include "sets/glsl_text.h"

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

StageSource ReadStageSource(const std::string& text)
{
    StageSource source;
    source.code = text;
    std::string& code = source.code;
    source.line_starts.push_back(0);
    bool line_start = true;
    for (size_t at = 0; at < code.size(); at++) {
        char c = code[at];
        if (c == '\n') {
            source.line_starts.push_back(at + 1);
            line_start = true;
            continue;
        }
        // Blanks before the "#" leave line_start true, so an indented directive is blanked too.
        if (line_start && c == '#') {
            // A directive to the end of its line (continued lines are not followed)
            while (at < code.size() && code[at] != '\n')
                code[at++] = ' ';
            // Steps back because the loop's own at++ follows. The next character seen is then the
            // line feed, which must still be recorded as a line start.
            at--;
            continue;
        }
        if (!IsBlank(c))
            line_start = false;
        if (c == '/' && at + 1 < code.size() && code[at + 1] == '/') {
            while (at < code.size() && code[at] != '\n')
                code[at++] = ' ';
            at--;
        } else if (c == '/' && at + 1 < code.size() && code[at + 1] == '*') {
            size_t close = code.find("*/", at + 2);
            // A block comment that is not closed runs to the end of the text.
            size_t end = close == std::string::npos ? code.size() : close + 2;
            for (; at < end; at++) {
                // Line feeds inside the comment stay and are recorded here, since the outer loop
                // does not visit them. Without this the lines after the comment would be numbered
                // too low.
                if (code[at] == '\n')
                    source.line_starts.push_back(at + 1);
                else
                    code[at] = ' ';
            }
            at--;
        }
    }
    return source;
}

size_t SourceOffset(const StageSource& source, int line, int column)
{
    if (line < 1 || column < 1 || line > (int)source.line_starts.size())
        return std::string::npos;
    size_t at = source.line_starts[line - 1] + column - 1;
    return at < source.code.size() ? at : std::string::npos;
}

void LineAndColumn(const StageSource& source, size_t offset, int* line, int* column)
{
    size_t index = 0;
    while (index + 1 < source.line_starts.size() && source.line_starts[index + 1] <= offset)
        index++;
    *line = (int)index + 1;
    *column = (int)(offset - source.line_starts[index]) + 1;
}

std::string SpanText(const StageSource& source, SourceSpan span)
{
    std::string text;
    bool blank = false;
    for (size_t at = span.begin; at < span.end && at < source.code.size(); at++) {
        char c = source.code[at];
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        // The space is written only when a further character follows, which drops blanks at both
        // ends. Blanked comments shrink the same way.
        if (blank && !text.empty())
            text += ' ';
        blank = false;
        text += c;
    }
    return text;
}

size_t SkipBlanks(const std::string& code, size_t at)
{
    while (at < code.size() && IsBlank(code[at]))
        at++;
    return at;
}

size_t MatchingBracket(const std::string& code, size_t open)
{
    if (open >= code.size())
        return std::string::npos;
    int depth = 0;
    // All three kinds of bracket share one depth, and their kinds are not compared. In "(a[1])"
    // from 0 the depth goes 1, 2, 1, 0 and the result is 5. A closing bracket at open itself takes
    // the depth below 0 and gives npos.
    for (size_t at = open; at < code.size(); at++) {
        char c = code[at];
        if (c == '(' || c == '[' || c == '{')
            depth++;
        else if (c == ')' || c == ']' || c == '}') {
            depth--;
            if (depth == 0)
                return at;
            if (depth < 0)
                return std::string::npos;
        }
    }
    return std::string::npos;
}

SourceSpan TrimSpan(const StageSource& source, SourceSpan span)
{
    const std::string& code = source.code;
    for (;;) {
        while (span.begin < span.end && IsBlank(code[span.begin]))
            span.begin++;
        while (span.end > span.begin && IsBlank(code[span.end - 1]))
            span.end--;
        // The first parenthesis must be closed by the last character. "((a + b))" is peeled twice
        // to "a + b", but "(a) + (b)" stays whole, because its first parenthesis closes at offset
        // 2 and not at 8.
        if (span.end - span.begin >= 2 && code[span.begin] == '(' &&
            MatchingBracket(code, span.begin) == span.end - 1) {
            span.begin++;
            span.end--;
            continue;
        }
        return span;
    }
}

size_t DeclarationStart(const std::string& code, size_t begin)
{
    static const char* const NOT_TYPES[] = {"else", "do", "return", "case", "default", "if", "for", "while", "switch"};
    size_t start = begin;
    // Walks back one word a pass, over line breaks too, so "const float r" from "r" gives the
    // offset of "const". It stops at punctuation, a number or the start of the text. A keyword in
    // the list also stops it, so in "else r" the start stays at "r".
    for (;;) {
        size_t at = start;
        while (at > 0 && IsBlank(code[at - 1]))
            at--;
        size_t word_end = at;
        while (at > 0 && IsNameCharacter(code[at - 1]))
            at--;
        if (at == word_end || !IsNameStart(code[at]))
            return start;
        std::string word = code.substr(at, word_end - at);
        for (const char* not_type : NOT_TYPES)
            if (word == not_type)
                return start;
        start = at;
    }
}

size_t StatementEnd(const std::string& code, size_t begin)
{
    int depth = 0;
    for (size_t at = begin; at < code.size(); at++) {
        char c = code[at];
        if (c == '(' || c == '[' || c == '{')
            depth++;
        else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to something around the statement, such as the
            // ")" that ends a for header, so it is left out.
            if (depth == 0)
                return at;
            depth--;
        } else if (c == ';' && depth == 0)
            return at + 1;
        else if (c == ',' && depth == 0)
            return at;
    }
    return code.size();
}

size_t TokenEnd(const std::string& code, size_t at)
{
    if (at >= code.size())
        return at;
    char c = code[at];
    if (IsNameStart(c)) {
        while (at < code.size() && IsNameCharacter(code[at]))
            at++;
        return at;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
        bool hex = c == '0' && at + 1 < code.size() && (code[at + 1] == 'x' || code[at + 1] == 'X');
        size_t start = at;
        while (at < code.size()) {
            char d = code[at];
            // A sign belongs to the number only right after an exponent's "e", so "1e-3" is one
            // token. In hexadecimal "e" is a digit, so "0xE+1" ends after "0xE".
            bool exponent_sign = !hex && at > start && (d == '+' || d == '-') &&
                                 (code[at - 1] == 'e' || code[at - 1] == 'E');
            if (IsNameCharacter(d) || d == '.' || exponent_sign)
                at++;
            else
                break;
        }
        return at;
    }
    static const char* const OPERATORS[] = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                            "||",  "^^",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
    // The three-character operators are listed first, otherwise "<<=" would be cut at "<<".
    // Whatever matches none of them is a token of one character.
    for (const char* op : OPERATORS)
        if (code.compare(at, strlen(op), op) == 0)
            return at + strlen(op);
    return at + 1;
}
