#include "app/check_gl.h"

CheckGlFunctions check_gl;

// NOTE: glGetString is GL 1.1: opengl32 exports it and wglGetProcAddress gives
// nothing for it on Windows, while the Linux layer's GL header does not declare
// it. Bound here under a name of our own to the symbol both libraries export,
// so it clashes with no header's declaration.
extern "C" const GLubyte* APIENTRY CheckGlGetString(GLenum name) __asm__("glGetString");

template <typename Function> static bool Load(Function* function, const char* name)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(name)));
    return *function != NULL;
}

const char* LoadCheckGlFunctions()
{
    if (!Load(&check_gl.GetAttachedShaders, "glGetAttachedShaders"))
        return "glGetAttachedShaders";
    if (!Load(&check_gl.GetTransformFeedbackVarying, "glGetTransformFeedbackVarying"))
        return "glGetTransformFeedbackVarying";
    if (!Load(&check_gl.GetActiveAttrib, "glGetActiveAttrib"))
        return "glGetActiveAttrib";
    // Loaded with zuna's table, which calls neither
    if (glGetAttribLocation == NULL)
        return "glGetAttribLocation";
    if (glGetBufferSubData == NULL)
        return "glGetBufferSubData";
    return NULL;
}

const char* GlString(GLenum name)
{
    const GLubyte* text = CheckGlGetString(name);
    return text == NULL ? "" : reinterpret_cast<const char*>(text);
}
