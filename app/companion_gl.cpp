#include "app/companion_gl.h"

CompanionGlEntryPoints companion_gl_entry_points;

// `name` expands to the entry itself, as in zuna's loader
#define COMPANION_GL_NEEDED(name)                                                                                      \
    if ((name) == NULL)                                                                                                \
        return #name;
#define COMPANION_GL_OPTIONAL(name)
#define COMPANION_GL_ENTRY_POINT_LOAD(need, result, name, params)                                                      \
    (name) = reinterpret_cast<decltype(name)>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(#name)));             \
    COMPANION_GL_##need(name)

const char* LoadCompanionGlEntryPoints()
{
    COMPANION_GL_ENTRY_POINT_LIST(COMPANION_GL_ENTRY_POINT_LOAD)
    // Loaded with zuna's table, which calls neither
    if (glGetAttribLocation == NULL)
        return "glGetAttribLocation";
    if (glGetBufferSubData == NULL)
        return "glGetBufferSubData";
    return NULL;
}
#undef COMPANION_GL_ENTRY_POINT_LOAD
#undef COMPANION_GL_NEEDED
#undef COMPANION_GL_OPTIONAL

const char* GlString(GLenum name)
{
    // GL 1.1: exported by opengl32 and libGL, not loaded through wglGetProcAddress
    const GLubyte* text = glGetString(name);
    return text == NULL ? "" : reinterpret_cast<const char*>(text);
}
