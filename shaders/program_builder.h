// Building the update and the draw program from a set's texts, zuna's ctrl_prog
// and render_prog from the four shader files, and any one program from texts.
#pragma once

#include "gl/gl_entry_points.h"
#include "shaders/shader_set.h"
#include "shaders/shader_source.h"

// A set's two programs: 0 for one GL did not make
struct SetPrograms {
    GLuint update = 0;
    GLuint draw = 0;
};

extern GLuint ctrl_prog;
extern GLuint render_prog;

// Compiles and links both programs from texts, with zuna's lines on standard
// output when print_lines: the stages' logs, the two DEBUG lines of each program.
SetPrograms BuildPrograms(const SetTexts& texts, bool print_lines);
// A stage of a program built from given texts, and the item gl_work is told it
// compiles: a set's file, or GL_WORK_OWN for a program's own text
struct StageText {
    GLenum type;
    const char* text;
    int item;
};
// One program from the stages' texts, its captures (none when capture_count is 0)
// in separate buffers, each compile and the link (as link_item) said to gl_work;
// nothing printed. 0 when it does not link.
GLuint BuildProgramFromTexts(const StageText* stages, int stage_count, const char* const* captures,
                             int capture_count, int link_item);
// Name 0 is no program, and deleting it is no error
void DeleteSetPrograms(const SetPrograms& programs);
// A build is made again while GL gave no update program, as zuna's first frame does
inline bool NeedsBuild(const SetPrograms& programs)
{
    return programs.update == 0;
}

// zuna's programs as they stand
SetPrograms LoadedPrograms();
// Reads the four files from the working directory and stores two new programs.
void LoadPrograms();
// Deletes both programs; the names stay until the next LoadPrograms.
void DeletePrograms();
