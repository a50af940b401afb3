// Building ctrl_prog and render_prog from the four shader files, and deleting them.
#pragma once

#include "gl/gl_entry_points.h"
#include "shaders/shader_set.h"

extern GLuint ctrl_prog;
extern GLuint render_prog;

// Reads the four files from the working directory and stores two new programs.
void LoadPrograms();
// Deletes both programs; the names stay until the next LoadPrograms.
void DeletePrograms();
