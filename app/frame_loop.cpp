#include "frame_loop.h"

#include <stdint.h>

#include "program_builder.h"

void DeletePrograms()
{
    glDeleteProgram(ctrl_prog);
    glDeleteProgram(render_prog);
}

// Only the parity matters: past the largest count, go on with the next even one
int NextFrameIndex(int frame_index)
{
    return frame_index < INT32_MAX ? frame_index + 1 : 2;
}
