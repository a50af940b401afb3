// The GL work of one frame: the simulation pass and the draw pass, and the frame counter.
#pragma once

#include "gl/gl_entry_points.h"

extern GLuint tf_query;

void RenderFrame(int frame_index);
// The viewport and the cleared buffers every frame starts from.
void ClearFrame();
void RunSimulationPass(int source_set, int destination_set);
void RunDrawPass(int destination_set);
// The counter of the frame after frame_index.
int NextFrameIndex(int frame_index);
