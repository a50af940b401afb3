// The GL work of one frame: the simulation pass and the draw pass, and the frame counter.
#pragma once

#include "gl/gl_entry_points.h"
#include "particles/particle_buffers.h"

extern GLuint tf_query;

// zuna's frame: ctrl_prog and render_prog on the frame's sets
void RenderFrame(int frame_index);
// The viewport and the cleared buffers every frame starts from.
void ClearFrame();
// The update: program reads the source set and its captures go to the destination set
void RunSimulationPass(GLuint program, FrameSets sets);
// The draw of the set's particles with program
void RunDrawPass(GLuint program, int set);
// The counter of the frame after frame_index.
int NextFrameIndex(int frame_index);
