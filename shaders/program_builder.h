// Building ctrl_prog and render_prog from the four shader files.
#pragma once

#include "gl_entry_points.h"

extern GLuint ctrl_prog;
extern GLuint render_prog;

void CompileStage(GLuint program, GLenum stage_type, const char* text, const char* label);
GLuint CreateProgram(const char* vertex_text, const char* geometry_text, const char* fragment_text,
                     const char* const* capture_names, GLsizei capture_count);
void LoadPrograms();
