// The OpenGL 1.1 types, enumerants and functions that zuna calls directly, for
// targets without the Windows SDK's gl.h. Prototypes and values are the published
// OpenGL registry ones; libGL exports these functions on Linux.
#pragma once

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef unsigned char GLubyte;
typedef short GLshort;
typedef unsigned short GLushort;
typedef int GLint;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;

#define GL_FALSE 0
#define GL_TRUE 1
#define GL_NO_ERROR 0
#define GL_OUT_OF_MEMORY 0x0505
#define GL_POINTS 0x0000
#define GL_SCISSOR_TEST 0x0C11
#define GL_FLOAT 0x1406
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_UNSIGNED_BYTE 0x1401
#define GL_BLEND 0x0BE2
#define GL_ZERO 0
#define GL_ONE 1

#ifdef __cplusplus
extern "C" {
#endif

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void APIENTRY glClear(GLbitfield mask);
void APIENTRY glEnable(GLenum cap);
void APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void APIENTRY glDisable(GLenum cap);
void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count);
void APIENTRY glFlush(void);
void APIENTRY glFinish(void);
GLenum APIENTRY glGetError(void);
const GLubyte* APIENTRY glGetString(GLenum name);
void APIENTRY glPixelStorei(GLenum pname, GLint param);
void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);
// Only the programs beside zuna call these
void APIENTRY glGetIntegerv(GLenum pname, GLint* data);
void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor);

#ifdef __cplusplus
}
#endif
