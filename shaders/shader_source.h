// Reading one shader file whole.
#pragma once

#include <vector>

// One file's text; no bytes means no text, which leaves the file's stage out.
struct ShaderText {
    std::vector<char> bytes;

    const char* Text() const { return bytes.empty() ? nullptr : bytes.data(); }
};

ShaderText ReadShaderFile(const char* name);
