// What zuna needs of the GL and of the four files, checked once the two programs
// are built: the context's version, the files, the logs, the links, the captured
// outputs, the inputs' locations and the geometry stage.
#pragma once

#include <string>

#include "app/check_findings.h"
#include "shaders/shader_source.h"

// The four files in zuna's order, with what the checker read of them
struct SetFiles {
    std::string dir;
    ShaderText update_vertex;
    ShaderText render_vertex;
    ShaderText render_geometry;
    ShaderText render_fragment;
};

// DIR joined with a file's name, as findings name the file
std::string SetFilePath(const std::string& dir, const char* name);

// The renderer and versions into the summary, and an error for a context below
// GL 3.2 or without GLSL 3.30
void CheckGlRequirement(CheckSummary* summary);
// Reads the four files from the working directory with zuna's code: a finding
// for each one missing, unreadable or empty, with the full path searched.
void ReadSetFiles(SetFiles* files, const std::string& absolute_dir);
// After LoadPrograms: the logs, the links and the contract. True when the
// update captures what the draw reads, so the frames can be judged.
bool CheckPrograms(const SetFiles& files, CheckSummary* summary);
