// A stage's text as the tree's locations point into it: offsets of lines and
// columns, the code with its comments and directives blanked, and the scans that
// find where a statement or an expression the tree holds is written.
#pragma once

#include <stddef.h>
#include <string>
#include <vector>

struct StageSource {
    std::string code;                 // the text, comments and # lines as spaces
    std::vector<size_t> line_starts;  // offset of each line, from line 1
};

struct SourceSpan {
    size_t begin = 0;
    size_t end = 0;                   // one past the last character; begin == end: unknown
};

StageSource ReadStageSource(const std::string& text);
// The offset of a 1-based line and column, or npos outside the text
size_t SourceOffset(const StageSource& source, int line, int column);
void LineAndColumn(const StageSource& source, size_t offset, int* line, int* column);
// The span's text on one line: every run of blanks one space
std::string SpanText(const StageSource& source, SourceSpan span);
// The span without blanks around it and without parentheses that enclose it whole
SourceSpan TrimSpan(const StageSource& source, SourceSpan span);
// The offset of the bracket that closes the one at open, or npos
size_t MatchingBracket(const std::string& code, size_t open);
size_t SkipBlanks(const std::string& code, size_t at);
// Where a declaration's type words before a name at begin start ("float r" from "r")
size_t DeclarationStart(const std::string& code, size_t begin);
// The end of the statement from begin: its ";" (included), or a "," or ")" at its
// own depth (left out)
size_t StatementEnd(const std::string& code, size_t begin);
// The end of the token at at (a name, a number or an operator)
size_t TokenEnd(const std::string& code, size_t at);
bool IsNameStart(char c);
