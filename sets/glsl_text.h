// Looking things up in a shader file's own text, by the file's own line numbers
// (from 1, CR LF or not).
#pragma once

#include <string>
#include <vector>

// The text's line number line, without its line break, or "" past the end
std::string SourceLine(const char* text, int line);

// The text split at each line feed, each line without its "//" comment
std::vector<std::string> CodeLines(const char* text);

// A letter, digit or underscore: what GLSL's names are made of
bool IsNameCharacter(char c);

// Where a whole word starts in line at or after from, or npos
size_t FindWord(const std::string& line, const std::string& word, size_t from = 0);

struct Declaration {
    // 0 when nothing declares the name
    int line = 0;
    int column = 0;
    // The declaration's text before the name
    std::string before;
};

// The first line that declares name with the qualifier ("in", "out", "uniform")
// before it, comments after "//" left out
Declaration FindDeclaration(const char* text, const char* qualifier, const std::string& name);

// What each vertex a geometry stage emits carries: its out variables' components
// and gl_Position's (and gl_PointSize's) where the text writes them. names lists
// them ("gl_Position, g_colour").
int VertexOutputComponents(const char* text, std::string* names);
