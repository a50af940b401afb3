// The particles' state as the companions read and keep it: a range of a stream,
// one particle, and a set's state copied out to a buffer of its own and back in.
// zuna calls none of it; it is built beside the companions' own GL functions.
#pragma once

#include <stdint.h>

#include "gl/gl_entry_points.h"
#include "particles/particle_buffers.h"

// A particle's four words in each stream
const int PARTICLE_WORDS = 4;
const GLsizeiptr STREAM_STATE_BYTES = (GLsizeiptr)PARTICLE_COUNT * PARTICLE_WORDS * 4;
// A set's state kept whole: its streams one after another
const GLsizeiptr SET_STATE_BYTES = STREAM_STATE_BYTES * STREAM_COUNT;

// Particles first .. first + count - 1 of one stream of the set, by their bits,
// into words (PARTICLE_WORDS a particle)
void ReadStreamRange(int set, int stream, int first, int count, uint32_t* words);
// One particle's streams by their bits, [stream][component]; false, with nothing
// read and the bits zero, for an index past the buffers' ends
bool ReadParticle(int set, int particle, uint32_t bits[STREAM_COUNT][PARTICLE_WORDS]);
// The set's streams into `kept`, a buffer of SET_STATE_BYTES, or back from it into the set
void CopyStateOut(int set, GLuint kept);
void CopyStateIn(GLuint kept, int set);
