/*
 * Reads particle state into memory, or copies it between GL buffers without a trip through the
 * program's memory. The functions work through buffer bindings, which they leave at zero, so they
 * need the GL context current on the calling thread.
 */
#include "particles/particle_states.h"

#include <string.h>

#include "gl/companion_gl.h"
#include "particles/particle_store.h"

void ReadStreamRange(int set, int stream, int first, int count, uint32_t* words)
{
    const GLsizeiptr particle_bytes = PARTICLE_WORDS * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
    // A particle takes 16 bytes of a stream, so first 10 and count 2 read 32 bytes from offset
    // 160.
    glGetBufferSubData(GL_ARRAY_BUFFER, (GLintptr)first * particle_bytes, (GLsizeiptr)count * particle_bytes, words);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool ReadParticle(int set, int particle, uint32_t bits[STREAM_COUNT][PARTICLE_WORDS])
{
    if (particle < 0 || particle >= PARTICLE_COUNT) {
        // As a parameter bits is a pointer, so sizeof(bits) would not give the array's size.
        memset(bits, 0, sizeof(uint32_t) * STREAM_COUNT * PARTICLE_WORDS);
        return false;
    }
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        ReadStreamRange(set, stream, particle, 1, bits[stream]);
    return true;
}

// Stream i of the set to or from the i-th part of kept
static void CopyState(int set, GLuint kept, bool out)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        GLuint buffer = particle_buffers[set][stream];
        // At 16,777,216 bytes a stream, stream 2 starts at 33,554,432 in kept, but at 0 in its own
        // buffer.
        GLintptr kept_at = stream * STREAM_STATE_BYTES;
        glBindBuffer(GL_COPY_READ_BUFFER, out ? buffer : kept);
        glBindBuffer(GL_COPY_WRITE_BUFFER, out ? kept : buffer);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, out ? 0 : kept_at, out ? kept_at : 0,
                            STREAM_STATE_BYTES);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void CopyStateOut(int set, GLuint kept)
{
    CopyState(set, kept, true);
}

void CopyStateIn(GLuint kept, int set)
{
    CopyState(set, kept, false);
}
