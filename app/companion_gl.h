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

// The one list of these entries, in load order: result, GL name, parameter types,
// and whether the companions cannot go on without it (NEEDED) or ask first (OPTIONAL:
// the timer queries are GL 3.3's, and zuna needs only 3.2)
#define COMPANION_GL_ENTRY_POINT_LIST(X)                                                                               \
    X(void, glGetAttachedShaders, (GLuint, GLsizei, GLsizei*, GLuint*), NEEDED)                                        \
    X(void, glGetTransformFeedbackVarying, (GLuint, GLuint, GLsizei, GLsizei*, GLsizei*, GLenum*, GLchar*), NEEDED)    \
    X(void, glGetActiveAttrib, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*), NEEDED)                  \
    X(void, glGetActiveUniform, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*), NEEDED)                 \
    X(void, glGetQueryObjectui64v, (GLuint, GLenum, uint64_t*), OPTIONAL)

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
