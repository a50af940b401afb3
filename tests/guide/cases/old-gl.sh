# A driver below GL 3.2, forced on Mesa: the context has no geometry stage, and
# the draw shows nothing.
PROGRAM_ENV="MESA_GL_VERSION_OVERRIDE=3.1COMPAT"

Run()
{
    Rebuild
    Screen black
}
