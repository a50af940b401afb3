// The GL functions and enumerants only the programs beside zuna use, loaded by
// them so that zuna's own table and the order it loads it in stay as they are.
#pragma once

#include <stdint.h>

#include "gl/gl_entry_points.h"

#define GL_VENDOR 0x1F00
#define GL_SHADING_LANGUAGE_VERSION 0x8B8C
#define GL_READ_ONLY 0x88B8
#define GL_SHADER_TYPE 0x8B4F
#define GL_ATTACHED_SHADERS 0x8B85
#define GL_ACTIVE_ATTRIBUTES 0x8B89
#define GL_TRANSFORM_FEEDBACK_VARYINGS 0x8C83
#define GL_GEOMETRY_VERTICES_OUT 0x8916
#define GL_GEOMETRY_INPUT_TYPE 0x8917
#define GL_GEOMETRY_OUTPUT_TYPE 0x8918
#define GL_PRIMITIVES_GENERATED 0x8C87
#define GL_FLOAT_VEC2 0x8B50
#define GL_FLOAT_VEC3 0x8B51
#define GL_FLOAT_VEC4 0x8B52
#define GL_LINES 0x0001
#define GL_LINE_STRIP 0x0003
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_LINES_ADJACENCY 0x000A
#define GL_TRIANGLES_ADJACENCY 0x000C
#define GL_ACTIVE_UNIFORMS 0x8B86
#define GL_TIME_ELAPSED 0x88BF
#define GL_QUERY_RESULT_AVAILABLE 0x8867
#define GL_ACTIVE_UNIFORM_MAX_LENGTH 0x8B87
#define GL_SAMPLES_PASSED 0x8914
#define GL_EXTENSIONS 0x1F03
#define GL_NUM_EXTENSIONS 0x821D
#define GL_MAX_GEOMETRY_OUTPUT_VERTICES 0x8DE0
#define GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS 0x8DE1
#define GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH 0x8C76
// GL_ARB_pipeline_statistics_query: what each stage of a draw passed on
#define GL_VERTEX_SHADER_INVOCATIONS_ARB 0x82F0
#define GL_GEOMETRY_SHADER_INVOCATIONS 0x887F
#define GL_GEOMETRY_SHADER_PRIMITIVES_EMITTED_ARB 0x82F3
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#define GL_CLIPPING_INPUT_PRIMITIVES_ARB 0x82F6
#define GL_CLIPPING_OUTPUT_PRIMITIVES_ARB 0x82F7
// GL 3.1: copies from buffer to buffer, for zuna-live's past states
#define GL_COPY_READ_BUFFER 0x8F36
#define GL_COPY_WRITE_BUFFER 0x8F37
#define GL_STREAM_COPY 0x88E2

typedef uint64_t GLuint64;

// The one list of these entries, in load order: result, GL name, parameter types,
// NEEDED (the companions cannot run without it) or OPTIONAL (a figure left out)
#define COMPANION_GL_ENTRY_POINT_LIST(X)                                                                               \
    X(void, glGetAttachedShaders, (GLuint, GLsizei, GLsizei*, GLuint*), NEEDED)                                        \
    X(void, glGetTransformFeedbackVarying, (GLuint, GLuint, GLsizei, GLsizei*, GLsizei*, GLenum*, GLchar*), NEEDED)    \
    X(void, glGetActiveAttrib, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*), NEEDED)                  \
    X(void, glGetActiveUniform, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*), NEEDED)                 \
    X(void, glGetQueryObjectui64v, (GLuint, GLenum, GLuint64*), OPTIONAL)                                              \
    X(const GLubyte*, glGetStringi, (GLenum, GLuint), OPTIONAL)                                                       \
    X(void, glCopyBufferSubData, (GLenum, GLenum, GLintptr, GLintptr, GLsizeiptr), OPTIONAL)

#define COMPANION_GL_ENTRY_POINT_FIELD(result, name, params, need) result(APIENTRY* name) params;
struct CompanionGlEntryPoints {
    COMPANION_GL_ENTRY_POINT_LIST(COMPANION_GL_ENTRY_POINT_FIELD)
};
#undef COMPANION_GL_ENTRY_POINT_FIELD

extern CompanionGlEntryPoints companion_gl_entry_points;

// Loads the list with the context current; the GL name of the first NEEDED entry
// missing (zuna's own that only companions call included), or null. An OPTIONAL
// one missing stays null.
const char* LoadCompanionGlEntryPoints();

// A GL string (GL_RENDERER, GL_VERSION, ...), "" when GL gives none.
const char* GlString(GLenum name);

// NOTE: as for zuna's table, members of one global reached by their GL names
#define glGetAttachedShaders companion_gl_entry_points.glGetAttachedShaders
#define glGetTransformFeedbackVarying companion_gl_entry_points.glGetTransformFeedbackVarying
#define glGetActiveAttrib companion_gl_entry_points.glGetActiveAttrib
#define glGetActiveUniform companion_gl_entry_points.glGetActiveUniform
#define glGetQueryObjectui64v companion_gl_entry_points.glGetQueryObjectui64v
#define glGetStringi companion_gl_entry_points.glGetStringi
#define glCopyBufferSubData companion_gl_entry_points.glCopyBufferSubData

// Whether a version string ("4.5 (Compatibility Profile) Mesa ...", a GLSL "3.30")
// is major.minor or later, minor compared as a number
bool VersionAtLeast(const char* version, int major, int minor);
// Whether the context's GL is major.minor or later
bool GlAtLeast(int major, int minor);

// Whether the context offers the extension (GL_ARB_...), by the GL 3.0 list
bool HasGlExtension(const char* name);

// Whether the GL can time a pass with timer queries: core from GL 3.3, and an
// extension before it
bool GlCanTimePasses();
