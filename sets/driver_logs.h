// Drivers' compile and link logs translated into findings on the shader files.
#pragma once

#include <string>
#include <vector>

#include "sets/findings.h"

// Each message of a shader's compile log as a finding on file, at the line and
// column the driver names, as the file numbers them (#line followed back), or for
// a message given no line, on the line of what it quotes; the further lines Mesa
// indents under a message are joined to it, and a line of no known form is kept
// whole. A line that gives no severity takes error when the stage did not compile,
// else warning. text is the stage's source, for the lines and columns.
void TranslateCompileLog(Findings* findings, const std::string& file, const char* text, const std::string& log,
                         bool compiled);
// Mesa counts columns after its preprocessor has made each run of blanks and
// comments one space: the column in the file's own line that such a column is at.
int FileColumn(const char* text, int line, int preprocessed_column);
// A file of the program being linked, for the names its link log gives
struct LinkedFile {
    std::string path;
    // "vertex", "geometry" or "fragment", as the drivers name the stages
    const char* stage;
    const char* text;
};
// Each line of a program's link log as a finding on location, the text prefixed
// with what (the program and its files); a message that names a varying, a block
// or a variable goes on the line of files that declares it (with in, out, uniform,
// varying or attribute, over as many lines as it takes, or a redeclared built-in
// block), the stage it names first searched first.
void TranslateLinkLog(Findings* findings, const std::string& location, const std::string& what, const std::string& log,
                      bool linked, const std::vector<LinkedFile>& files = {});
