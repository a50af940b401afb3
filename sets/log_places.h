// Where in a shader file's own text a driver's message belongs: the file's line for
// the line number the compiler gives, after the text's #line directives; a message
// given no line, placed by what it quotes; a variable's declaration, however many
// lines it spans.
#pragma once

#include <string>
#include <vector>

struct TextPlace {
    // NO_LINE when nowhere
    int line = 0;
    int column = 0;
};

// A type or another of GLSL's own words ("vec3", "flat"), which a message may quote
// but no text declares
bool IsGlslWord(const std::string& word);

// Each of the file's lines that the compiler numbers number, following #line N and
// #line N S: desktop GLSL before 3.30 numbers the line after `#line N` N + 1, later
// versions and GLSL ES number it N. A line past the file's end (an end-of-file
// error's) only when no line of the file is numbered so; none at all when a #line
// the checker cannot follow (a macro's, one under #if) is in the text.
std::vector<int> LinesNumbered(const char* text, int number);

// The file's one line for the line number the driver gives message: of several
// that #line numbers alike, the one where a name the message quotes stands;
// NO_LINE when none or more than one could be it
int FileLine(const char* text, int number, const std::string& message);

// Where a message the driver gives no line is about, when the text says so
// without doubt: the function it quotes ("`float Spin(float)'") on its one
// definition; else the names it quotes and the gl_ names it gives, when each stands
// on exactly one line, on the last of those lines; else, for "inputs must be
// arrays", the one input block that is not an array. Nowhere otherwise.
TextPlace QuotedPlace(const char* text, const std::string& message);

// Where name is declared in a statement that holds qualifier ("in", "varying") before
// it, over as many lines as the statement takes ("flat in struct A {" ... "} a;"),
// a block's members under the block's qualifier; parameters and function bodies
// left out. Nowhere when nothing declares it so.
TextPlace FindVariableDeclaration(const char* text, const char* qualifier, const std::string& name);
