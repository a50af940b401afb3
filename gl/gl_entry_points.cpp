/*
 * Expands the one entry list four ways: into a name array, a flag array, a run of loads and a run
 * of checks. The loads store what they get without judging it, and the checks then read the same
 * table, so their answer means something only after a load with a context current.
 */
#include "gl/gl_entry_points.h"

GlEntryPoints gl_entry_points;

#define GL_ENTRY_CALLED true
#define GL_ENTRY_UNUSED false
#define GL_ENTRY_POINT_NAME(result, name, params, use) #name,
#define GL_ENTRY_POINT_IS_CALLED(result, name, params, use) GL_ENTRY_##use,

const char* const GL_ENTRY_POINT_NAMES[] = {GL_ENTRY_POINT_LIST(GL_ENTRY_POINT_NAME)};
const bool GL_ENTRY_POINT_CALLED[] = {GL_ENTRY_POINT_LIST(GL_ENTRY_POINT_IS_CALLED)};
const int GL_ENTRY_POINT_COUNT = sizeof(GL_ENTRY_POINT_NAMES) / sizeof(GL_ENTRY_POINT_NAMES[0]);
#undef GL_ENTRY_POINT_NAME
#undef GL_ENTRY_POINT_IS_CALLED

// `name` expands to the entry itself. Going through void (*)(void) keeps GCC's
// cast-function-type check quiet: that type stands for any function.
#define GL_ENTRY_POINT_LOAD(result, name, params, use)                                                                 \
    (name) = reinterpret_cast<decltype(name)>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(#name)));
#define GL_ENTRY_POINT_CHECK(result, name, params, use)                                                                \
    if (GL_ENTRY_##use && (name) == NULL)                                                                              \
        return #name;

void LoadGlEntryPoints()
{
    GL_ENTRY_POINT_LIST(GL_ENTRY_POINT_LOAD)
}

const char* FirstMissingGlEntryPoint()
{
    // Before any load this returns "glAttachShader", the first CALLED entry: glActiveTexture ahead
    // of it is UNUSED.
    GL_ENTRY_POINT_LIST(GL_ENTRY_POINT_CHECK)
    return NULL;
}
#undef GL_ENTRY_POINT_LOAD
#undef GL_ENTRY_POINT_CHECK
#undef GL_ENTRY_CALLED
#undef GL_ENTRY_UNUSED
