// Building ctrl_prog and render_prog from the four shader files, and deleting them.
#pragma once

#include "gl/gl_entry_points.h"

extern GLuint ctrl_prog;
extern GLuint render_prog;

// The update's captured outputs, one a stream, in the streams' order
const GLsizei CAPTURE_COUNT = 3;
extern const char* const CAPTURE_NAMES[CAPTURE_COUNT];

// Reads the four files from the working directory and stores two new programs.
void LoadPrograms();
// Deletes both programs; the names stay until the next LoadPrograms.
void DeletePrograms();
