// Reading a shader set's four files with zuna's own code, with a finding for
// each one that is missing, unreadable or empty.
#pragma once

#include <stdint.h>

#include <string>

#include "sets/findings.h"
#include "shaders/shader_set.h"
#include "shaders/shader_source.h"

// The four files in zuna's order, as read, and the folder they came from
struct ShaderSetTexts : SetTexts {
    // As the user named the folder, for the findings' paths
    std::string dir;
};

// DIR joined with a file's name, as findings name the file
std::string PathInSet(const std::string& dir, int file);

// The largest shader file the companions read: far above any set's (the shipped
// files are a few KiB, and a chain of 100,000 statements is 3 MiB)
const uintmax_t MOST_SHADER_BYTES = (uintmax_t)64 << 20;

// Reads the four files from the working directory, which is absolute_dir, once,
// as zuna reads them; the findings give the full path searched. A file over
// MOST_SHADER_BYTES is an error and is not read: its stage is left out.
void ReadShaderSet(ShaderSetTexts* set, const std::string& absolute_dir, Findings* findings);
