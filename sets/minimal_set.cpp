#include "sets/minimal_set.h"

#include <vector>

#include "gl/gl_defs.h"
#include "gl/gl_work.h"

static const char MINIMAL_UPDATE[] =
    "#version 330\n"
    "layout(location = 0) in vec4 pos;\nlayout(location = 1) in vec4 acc;\nlayout(location = 2) in vec4 state;\n"
    "out vec4 nextpos;\nout vec4 nextacc;\nout vec4 nextstate;\n"
    "void main() { nextpos = pos; nextacc = acc; nextstate = state; }\n";
// Each particle a pixel scattered over the screen, as a set's particles are, wherever
// the set puts it: points in order on a grid share their tiles and cost a software
// rasterizer a fraction of a set's scattered ones
static const char MINIMAL_VERTEX[] =
    "#version 330\nlayout(location = 0) in vec4 pos;\n"
    "void main() { uint h = uint(gl_VertexID) * 2654435761u; h ^= h >> 15; h *= 2246822519u; h ^= h >> 13;\n"
    "    vec2 cell = vec2(float(h & 0xFFFFu), float(h >> 16)) / 32768.0 - 1.0;\n"
    "    gl_Position = vec4(cell + 0.0 * pos.xy, 0.0, 1.0); }\n";
static const char MINIMAL_GEOMETRY[] = "#version 330\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                                       "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n";
static const char MINIMAL_FRAGMENT[] =
    "#version 330\nout vec4 colour;\nvoid main() { colour = vec4(0.4, 0.7, 1.0, 1.0); }\n";

// The companion's own shaders: no file of the set's is compiled or linked here
SetPrograms BuildMinimalSet(bool with_geometry)
{
    SetPrograms programs;
    const StageText update[] = {{GL_VERTEX_SHADER, MINIMAL_UPDATE, GL_WORK_OWN}};
    programs.update = BuildProgramFromTexts(update, 1, CAPTURE_NAMES, CAPTURE_COUNT, GL_WORK_OWN);
    std::vector<StageText> draw = {{GL_VERTEX_SHADER, MINIMAL_VERTEX, GL_WORK_OWN}};
    if (with_geometry)
        draw.push_back({GL_GEOMETRY_SHADER, MINIMAL_GEOMETRY, GL_WORK_OWN});
    draw.push_back({GL_FRAGMENT_SHADER, MINIMAL_FRAGMENT, GL_WORK_OWN});
    programs.draw = BuildProgramFromTexts(draw.data(), (int)draw.size(), nullptr, 0, GL_WORK_OWN);
    return programs;
}
