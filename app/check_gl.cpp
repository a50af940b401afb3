/*
 * Fills one shared table with the extra GL functions the checker calls, which needs a current
 * context for the lookups to work.
 */
#include "app/check_gl.h"

CheckGlFunctions check_gl;

template <typename Function> static bool Load(Function* function, const char* name)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(name)));
    return *function != NULL;
}

// Stops at the first function missing and returns its name, so later entries may stay unloaded;
// null means all were found.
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
    // GL 1.1: exported by opengl32 and libGL, not loaded through wglGetProcAddress
    const GLubyte* text = glGetString(name);
    // Null becomes "", so a caller can build a std::string from it unchecked.
    return text == NULL ? "" : reinterpret_cast<const char*>(text);
}
