// Reading one shader file whole, and a set's four.
#pragma once

#include <vector>

#include "shaders/shader_set.h"

// One file's text; no bytes means no text, which leaves the file's stage out.
struct ShaderText {
    std::vector<char> bytes;
    // Why the file gave no text, as zuna's line starts ("Cant Open File -> "); null
    // when it was read, or was empty
    const char* problem = nullptr;

    const char* Text() const { return bytes.empty() ? nullptr : bytes.data(); }
};

// The set's four files in the order a build reads them, each read once
struct SetTexts {
    ShaderText files[SET_FILE_COUNT];

    const char* Text(int file) const { return file == NO_FILE ? nullptr : files[file].Text(); }
};

// Reads the file, printing its problem line if it has one.
ShaderText ReadShaderFile(const char* name);
// Reads the file and prints nothing: the problem is left in the text.
ShaderText ReadShaderText(const char* name);
// The four files from the working directory, printing nothing.
SetTexts ReadSetTexts();
// The problem lines of the set's files, in their order, as ReadShaderFile prints them.
void PrintReadProblems(const SetTexts& texts);
