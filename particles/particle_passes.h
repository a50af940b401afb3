// The GL work of one frame: the simulation pass and the draw pass, and the frame
// counter; and the one update run that every update goes through, the frame's or not.
#pragma once

#include "gl/gl_entry_points.h"
#include "gl/gl_work.h"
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

// Stream i of `set` as vertex attribute i, as the passes read it, until UnbindStreams
void BindStreams(int set);
void UnbindStreams();

// One update run: program reads particles first .. first + count - 1 of the source
// set, and its outputs are captured in order, one a buffer of captures; gl_work is
// told `work` (with work_item) runs. It has been carried out when the call returns.
struct UpdateRun {
    GLuint program = 0;
    int source_set = 0;
    const GLuint* captures = nullptr;
    int capture_count = 0;
    int first = 0;
    int count = PARTICLE_COUNT;
    GlWorkKind work = GL_WORK_UPDATE_PASS;
    int work_item = 0;
    // Attribute i read from sources[i] in place of the source set's stream i: a
    // companion's own buffers, never the particles'
    const GLuint* sources = nullptr;
};
void RunParticleUpdate(const UpdateRun& run);
