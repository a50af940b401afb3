/*
 * Fills one global table of GL function pointers and answers what the current context can do. The
 * loader must run first, with a context current: the extension and timer checks read pointers it
 * sets, and take a null one as a no. The version checks parse the context's own version string.
 */
#include "gl/companion_gl.h"

#include <stdio.h>
#include <string.h>

CompanionGlEntryPoints companion_gl_entry_points;

// The list's last column is pasted onto COMPANION_GL_ to pick one of these, so a null pointer ends
// the load only for a NEEDED entry.
#define COMPANION_GL_NEEDED true
#define COMPANION_GL_OPTIONAL false
// `name` expands to the entry itself, as in zuna's loader
#define COMPANION_GL_ENTRY_POINT_LOAD(result, name, params, need)                                                      \
    (name) = reinterpret_cast<decltype(name)>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(#name)));             \
    if ((name) == NULL && COMPANION_GL_##need)                                                                         \
        return #name;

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

bool HasGlExtension(const char* name)
{
    // This entry is OPTIONAL, so it can be null even after a successful load.
    if (glGetStringi == NULL)
        return false;
    // Stays 0 if the query fails, and the loop is then skipped.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const GLubyte* extension = glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (extension != NULL && strcmp(reinterpret_cast<const char*>(extension), name) == 0)
            return true;
    }
    return false;
}

bool VersionAtLeast(const char* version, int major, int minor)
{
    int have_major = 0, have_minor = 0;
    // The empty string GlString gives for a null yields no numbers, so it counts as too old.
    if (sscanf(version, "%d.%d", &have_major, &have_minor) != 2)
        return false;
    // The minor decides only between equal majors: 4.0 passes for 3.3, while 3.2 does not.
    return have_major != major ? have_major > major : have_minor >= minor;
}

bool GlAtLeast(int major, int minor)
{
    return VersionAtLeast(GlString(GL_VERSION), major, minor);
}

bool GlCanTimePasses()
{
    // A non-null pointer alone does not prove support, so the version or the extension must
    // confirm it.
    return glGetQueryObjectui64v != NULL && (GlAtLeast(3, 3) || HasGlExtension("GL_ARB_timer_query"));
}
