// GlEntryPoints: every OpenGL function past 1.1, fetched at run time.
#pragma once

#include "gl/gl_defs.h"
#include "platform/os.h"

// The one list of entries, in load order: result, GL name, parameter types, and
// whether the system calls it (CALLED) or only loads it (UNUSED). The table is
// loaded whole and in this order, the 27 entries nothing calls included: the
// requests the driver sees at start-up are part of the program's fixed behaviour.
#define GL_ENTRY_POINT_LIST(X)                                                                                         \
    X(void, glActiveTexture, (GLenum), UNUSED)                                                                         \
    X(void, glAttachShader, (GLuint, GLuint), CALLED)                                                                  \
    X(void, glBeginTransformFeedback, (GLenum), CALLED)                                                                \
    X(void, glBindAttribLocation, (GLuint, GLuint, const GLchar*), UNUSED)                                             \
    X(void, glBindBuffer, (GLenum, GLuint), CALLED)                                                                    \
    X(void, glBindBufferBase, (GLenum, GLuint, GLuint), CALLED)                                                        \
    X(void, glBindFramebuffer, (GLenum, GLuint), UNUSED)                                                               \
    X(void, glBindRenderbuffer, (GLenum, GLuint), UNUSED)                                                              \
    X(void, glBindVertexArray, (GLuint), UNUSED)                                                                       \
    X(void, glBlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum), UNUSED)   \
    X(void, glBufferData, (GLenum, GLsizeiptr, const void*, GLenum), CALLED)                                           \
    X(GLenum, glCheckFramebufferStatus, (GLenum), UNUSED)                                                              \
    X(void, glCompileShader, (GLuint), CALLED)                                                                         \
    X(GLuint, glCreateProgram, (void), CALLED)                                                                         \
    X(GLuint, glCreateShader, (GLenum), CALLED)                                                                        \
    X(void, glDeleteBuffers, (GLsizei, const GLuint*), CALLED)                                                         \
    X(void, glDeleteProgram, (GLuint), CALLED)                                                                         \
    X(void, glDeleteShader, (GLuint), CALLED)                                                                          \
    X(void, glDisableVertexAttribArray, (GLuint), CALLED)                                                              \
    X(void, glDrawBuffers, (GLsizei, const GLenum*), UNUSED)                                                           \
    X(void, glEnableVertexAttribArray, (GLuint), CALLED)                                                               \
    X(void, glEndTransformFeedback, (void), CALLED)                                                                    \
    X(void, glFramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint), UNUSED)                                       \
    X(void, glFramebufferTexture, (GLenum, GLenum, GLuint, GLint), UNUSED)                                             \
    X(void, glFramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint), UNUSED)                                   \
    X(void, glGenBuffers, (GLsizei, GLuint*), CALLED)                                                                  \
    X(void, glGenFramebuffers, (GLsizei, GLuint*), UNUSED)                                                             \
    X(void, glGenRenderbuffers, (GLsizei, GLuint*), UNUSED)                                                            \
    X(void, glGenVertexArrays, (GLsizei, GLuint*), UNUSED)                                                             \
    X(void, glGenerateMipmap, (GLenum), UNUSED)                                                                        \
    X(GLint, glGetAttribLocation, (GLuint, const GLchar*), UNUSED)                                                     \
    X(void, glGetBufferSubData, (GLenum, GLintptr, GLsizeiptr, void*), UNUSED)                                         \
    X(void, glGetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*), CALLED)                                         \
    X(void, glGetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*), CALLED)                                          \
    X(GLint, glGetUniformLocation, (GLuint, const GLchar*), UNUSED)                                                    \
    X(void, glLinkProgram, (GLuint), CALLED)                                                                           \
    X(void*, glMapBuffer, (GLenum, GLenum), CALLED)                                                                    \
    X(void, glProgramUniform1i, (GLuint, GLint, GLint), UNUSED)                                                        \
    X(void, glRenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei), UNUSED)                                         \
    X(void, glRenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei), UNUSED)                     \
    X(void, glShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*), CALLED)                             \
    X(void, glTexImage2DMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean), UNUSED)                   \
    X(void, glTexImage3D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*),       \
      UNUSED)                                                                                                          \
    X(void, glTransformFeedbackVaryings, (GLuint, GLsizei, const GLchar* const*, GLenum), CALLED)                      \
    X(void, glUniform1f, (GLint, GLfloat), UNUSED)                                                                     \
    X(void, glUniform1i, (GLint, GLint), UNUSED)                                                                       \
    X(void, glUniform4fv, (GLint, GLsizei, const GLfloat*), UNUSED)                                                    \
    X(void, glUniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*), UNUSED)                                   \
    X(GLboolean, glUnmapBuffer, (GLenum), CALLED)                                                                      \
    X(void, glUseProgram, (GLuint), CALLED)                                                                            \
    X(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*), CALLED)                   \
    X(void, glGenQueries, (GLsizei, GLuint*), CALLED)                                                                  \
    X(void, glDeleteQueries, (GLsizei, const GLuint*), CALLED)                                                         \
    X(void, glGetQueryObjectuiv, (GLuint, GLenum, GLuint*), CALLED)                                                    \
    X(void, glBeginQuery, (GLenum, GLuint), CALLED)                                                                    \
    X(void, glEndQuery, (GLenum), CALLED)                                                                              \
    X(void, glGetShaderiv, (GLuint, GLenum, GLint*), CALLED)                                                           \
    X(void, glGetProgramiv, (GLuint, GLenum, GLint*), CALLED)

// The parameter types arrive inside their own parentheses, which keeps their commas from splitting
// the macro argument and lets them follow the pointer directly: glBindBuffer becomes
// void(APIENTRY* glBindBuffer)(GLenum, GLuint). APIENTRY is part of the type because the call must
// use the platform's GL calling convention.
#define GL_ENTRY_POINT_FIELD(result, name, params, use) result(APIENTRY* name) params;

// Has to stay above the access macros at the end of this header: with glBindBuffer already defined
// as gl_entry_points.glBindBuffer, the field declaration would expand to that and not compile.
struct GlEntryPoints {
    // A new line in the list brings its field, load, name and flag with it, but its access macro
    // below has to be added by hand.
    GL_ENTRY_POINT_LIST(GL_ENTRY_POINT_FIELD)
};
#undef GL_ENTRY_POINT_FIELD

// Static storage starts zeroed, so the entries are null until LoadGlEntryPoints runs, and a GL
// call past 1.1 made before that goes through a null pointer.
extern GlEntryPoints gl_entry_points;

// Names and call flags of the entries, in load order.
extern const char* const GL_ENTRY_POINT_NAMES[];
// Runs parallel to GL_ENTRY_POINT_NAMES, as both come from the same list: index 0 is
// glActiveTexture with false, index 1 glAttachShader with true.
extern const bool GL_ENTRY_POINT_CALLED[];
// The arrays are declared without a size, so sizeof cannot measure them from another file and a
// loop over them needs this bound. The list as it stands gives 58.
extern const int GL_ENTRY_POINT_COUNT;

// GlWindow::Attach calls this right after wglMakeCurrent, since wglGetProcAddress needs a current
// context. A failed lookup is stored as null and not reported. Running it again overwrites the
// whole table.
void LoadGlEntryPoints();

// The GL name of the first entry the system calls that came back null, or null.
const char* FirstMissingGlEntryPoint();

// NOTE: the entries are members of one global, reached through macros of their GL
// names. A global pointer named like a GL function would interpose the function
// that libGL exports under that name on Linux, and break libGL's own calls.
#define glActiveTexture gl_entry_points.glActiveTexture
// First of the CALLED entries, so when it is null FirstMissingGlEntryPoint names it whatever else
// is missing.
#define glAttachShader gl_entry_points.glAttachShader
#define glBeginTransformFeedback gl_entry_points.glBeginTransformFeedback
// A null in an UNUSED entry such as this passes FirstMissingGlEntryPoint unnoticed. Code that
// starts to call one should turn its flag to CALLED.
#define glBindAttribLocation gl_entry_points.glBindAttribLocation
// The loaders can still ask for "glBindBuffer" although this macro is in force: # takes its
// argument unexpanded, while the plain use of name beside it expands to the table's member.
#define glBindBuffer gl_entry_points.glBindBuffer
#define glBindBufferBase gl_entry_points.glBindBufferBase
// The framebuffer and renderbuffer entries are UNUSED, this one and those below, so a driver
// without them still passes the check.
#define glBindFramebuffer gl_entry_points.glBindFramebuffer
#define glBindRenderbuffer gl_entry_points.glBindRenderbuffer
#define glBindVertexArray gl_entry_points.glBindVertexArray
#define glBlitFramebuffer gl_entry_points.glBlitFramebuffer
// Given NULL data, as in SeedParticleBuffers, it allocates the store with undefined contents,
// which are then written through glMapBuffer.
#define glBufferData gl_entry_points.glBufferData
#define glCheckFramebufferStatus gl_entry_points.glCheckFramebufferStatus
// Returns no result: success is read through glGetShaderiv with GL_COMPILE_STATUS.
#define glCompileShader gl_entry_points.glCompileShader
// Written with (void) in the list so that the field macro still receives a parenthesised parameter
// list.
#define glCreateProgram gl_entry_points.glCreateProgram
#define glCreateShader gl_entry_points.glCreateShader
// Takes the names as const, so DeleteParticleBuffers leaves the deleted names in particle_buffers
// until the next glGenBuffers overwrites them.
#define glDeleteBuffers gl_entry_points.glDeleteBuffers
#define glDeleteProgram gl_entry_points.glDeleteProgram
#define glDeleteShader gl_entry_points.glDeleteShader
#define glDisableVertexAttribArray gl_entry_points.glDisableVertexAttribArray
#define glDrawBuffers gl_entry_points.glDrawBuffers
#define glEnableVertexAttribArray gl_entry_points.glEnableVertexAttribArray
#define glEndTransformFeedback gl_entry_points.glEndTransformFeedback
#define glFramebufferRenderbuffer gl_entry_points.glFramebufferRenderbuffer
#define glFramebufferTexture gl_entry_points.glFramebufferTexture
#define glFramebufferTexture2D gl_entry_points.glFramebufferTexture2D
// Yields names without storage; SeedParticleBuffers fills one row of particle_buffers per call,
// STREAM_COUNT names at a time.
#define glGenBuffers gl_entry_points.glGenBuffers
#define glGenFramebuffers gl_entry_points.glGenFramebuffers
#define glGenRenderbuffers gl_entry_points.glGenRenderbuffers
#define glGenVertexArrays gl_entry_points.glGenVertexArrays
#define glGenerateMipmap gl_entry_points.glGenerateMipmap
// UNUSED by its flag, yet LoadCompanionGlEntryPoints requires it, so the flag alone is no ground
// for removing the entry.
#define glGetAttribLocation gl_entry_points.glGetAttribLocation
// Also UNUSED here and required by LoadCompanionGlEntryPoints, which tests it after
// glGetAttribLocation; when both are null, only that one is named.
#define glGetBufferSubData gl_entry_points.glGetBufferSubData
#define glGetProgramInfoLog gl_entry_points.glGetProgramInfoLog
#define glGetShaderInfoLog gl_entry_points.glGetShaderInfoLog
#define glGetUniformLocation gl_entry_points.glGetUniformLocation
#define glLinkProgram gl_entry_points.glLinkProgram
// Null means the mapping failed. SeedParticleBuffers tests for it before writing, then unbinds,
// reports the set and stream, and returns false.
#define glMapBuffer gl_entry_points.glMapBuffer
#define glProgramUniform1i gl_entry_points.glProgramUniform1i
#define glRenderbufferStorage gl_entry_points.glRenderbufferStorage
#define glRenderbufferStorageMultisample gl_entry_points.glRenderbufferStorageMultisample
// The GL copies the strings during the call, so the caller need not keep them afterwards.
#define glShaderSource gl_entry_points.glShaderSource
#define glTexImage2DMultisample gl_entry_points.glTexImage2DMultisample
// Its ten parameter types share one pair of parentheses and count as a single macro argument, so
// UNUSED on the list's continuation line is still the fourth.
#define glTexImage3D gl_entry_points.glTexImage3D
// Takes effect at the next glLinkProgram, so it has to be called before the link.
#define glTransformFeedbackVaryings gl_entry_points.glTransformFeedbackVaryings
// No uniform entry is CALLED, glGetUniformLocation and glProgramUniform1i included.
#define glUniform1f gl_entry_points.glUniform1f
#define glUniform1i gl_entry_points.glUniform1i
#define glUniform4fv gl_entry_points.glUniform4fv
#define glUniformMatrix4fv gl_entry_points.glUniformMatrix4fv
// Acts on the buffer bound to the target, so SeedParticleBuffers unmaps before it binds 0.
#define glUnmapBuffer gl_entry_points.glUnmapBuffer
#define glUseProgram gl_entry_points.glUseProgram
// With a buffer bound to GL_ARRAY_BUFFER, the last argument is a byte offset into it and not an
// address.
#define glVertexAttribPointer gl_entry_points.glVertexAttribPointer
// From here on the list leaves alphabetical order. Sorting these entries in would change the order
// of requests the driver sees.
#define glGenQueries gl_entry_points.glGenQueries
#define glDeleteQueries gl_entry_points.glDeleteQueries
// Results are 32 bits wide: a time in nanoseconds would run out after about 4.29 seconds. The
// companion table has glGetQueryObjectui64v for larger figures.
#define glGetQueryObjectuiv gl_entry_points.glGetQueryObjectuiv
#define glBeginQuery gl_entry_points.glBeginQuery
// Ends a query by target, not by name, so it must be given the target that glBeginQuery was given.
#define glEndQuery gl_entry_points.glEndQuery
#define glGetShaderiv gl_entry_points.glGetShaderiv
// Last in the list, at index 57 of the arrays, and the last entry tested before
// FirstMissingGlEntryPoint returns null.
#define glGetProgramiv gl_entry_points.glGetProgramiv
