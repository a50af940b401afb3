// What GL tells of a built program: its stages and logs, what it captures,
// its inputs and its geometry stage's layout.
#pragma once

#include <string>
#include <vector>

#include "gl/companion_gl.h"

// A shader's or a program's whole log, "" when it has none
std::string ShaderInfoLog(GLuint shader);
std::string ProgramInfoLog(GLuint program);
bool ShaderCompiled(GLuint shader);
bool ProgramLinked(GLuint program);

struct AttachedStage {
    GLint type;
    GLuint shader;
};
// The shaders the program holds, vertex, geometry, then fragment. Deleted once
// attached, they live on while the program holds them.
std::vector<AttachedStage> AttachedStages(GLuint program);

struct ProgramVariable {
    std::string name;
    GLenum type = 0;
    GLint size = 0;
    // Inputs only: where GL placed it
    GLint location = -1;
};
// The transform-feedback outputs in capture order; a name GL lists without a
// vertex stage is empty and typeless
std::vector<ProgramVariable> CapturedOutputs(GLuint program);
// The active inputs the set declares, GL's own (gl_VertexID, ...) left out
std::vector<ProgramVariable> ActiveInputs(GLuint program);
// The active uniforms the set declares, GL's own left out
std::vector<ProgramVariable> ActiveUniforms(GLuint program);

struct GeometryLayout {
    GLint input = 0;
    GLint output = 0;
    GLint max_vertices = 0;
};
GeometryLayout ReadGeometryLayout(GLuint program);

// "vec4", "float", or "GL type 0x1406"
std::string TypeName(GLenum type);
// "points", "triangle_strip", or "GL primitive 0x0007"
std::string PrimitiveName(GLint primitive);
