// What zuna needs of the GL and of a set's two programs, checked once they are
// built: the context's version, the logs, the links, the captured outputs, the
// inputs' locations and the geometry stage.
#pragma once

#include <string>
#include <vector>

#include "sets/findings.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

// What a build of a set gave, as the summaries report it
struct SetBuild {
    std::string renderer;
    std::string gl_version;
    std::string glsl_version;
    bool ctrl_linked = false;
    bool render_linked = false;
    // "nextpos vec4", in capture order
    std::vector<std::string> captures;
    bool has_geometry = false;
    // Empty when the draw program did not link
    std::string geometry_in;
    std::string geometry_out;
    int max_vertices = 0;
};

// The renderer and versions into build, and an error on dir for a context below
// GL 3.2 or without GLSL 3.30
void CheckGlRequirement(const std::string& dir, SetBuild* build, Findings* findings);
// After the build of programs from set: the logs, the links and the contract. ""
// when the update captures what the draw reads, so frames can be run and judged;
// else why not.
std::string CheckPrograms(const ShaderSetTexts& set, const SetPrograms& programs, SetBuild* build,
                          Findings* findings);
