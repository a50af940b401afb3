/*
 * Asks GL about shaders and linked programs and returns the answers as strings, flags and small
 * records. The list queries read a count first and then fetch entry by entry, while logs are sized
 * by a length query. Nothing is kept between calls, but a GL context must be current. The last two
 * functions turn GL enums, such as those the other queries return, into GLSL-style words.
 */
#include "app/program_introspection.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

// Room for 255 characters and the terminating zero; GL cuts a longer name to fit.
static const GLsizei NAME_BYTES = 256;

// Shared by shaders and programs, which differ only in the two entry points passed in. GL's length
// counts the terminating zero, so 1 or less means no text, and a log of "ab" gives 3.
template <typename GetParameter, typename GetLog>
static std::string InfoLog(GLuint name, GetParameter get_parameter, GetLog get_log)
{
    GLint log_length = 0;
    get_parameter(name, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length <= 1)
        return "";
    std::vector<GLchar> text(log_length, 0);
    get_log(name, log_length, NULL, text.data());
    // The last byte stays zero even if the driver fills the whole buffer
    text[log_length - 1] = 0;
    return text.data();
}

std::string ShaderInfoLog(GLuint shader)
{
    return InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string ProgramInfoLog(GLuint program)
{
    return InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

bool ShaderCompiled(GLuint shader)
{
    GLint compiled = GL_FALSE;
    // Starting from GL_FALSE, a query that fails and writes nothing counts as not compiled.
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE;
}

bool ProgramLinked(GLuint program)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

// Sort key in pipeline order; any type other than vertex or geometry comes last.
static int StageOrder(GLint type)
{
    return type == GL_VERTEX_SHADER ? 0 : type == GL_GEOMETRY_SHADER ? 1 : 2;
}

std::vector<AttachedStage> AttachedStages(GLuint program)
{
    GLint attached_count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached_count);
    std::vector<GLuint> shaders(attached_count > 0 ? attached_count : 0);
    if (!shaders.empty())
        glGetAttachedShaders(program, attached_count, NULL, shaders.data());
    std::vector<AttachedStage> stages;
    for (GLuint shader : shaders) {
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        stages.push_back({type, shader});
    }
    // GL promises no order for attached shaders. Fragment, vertex, geometry get keys 2, 0, 1 and
    // come out as vertex, geometry, fragment; shaders of the same stage keep the order GL gave.
    std::stable_sort(stages.begin(), stages.end(), [](const AttachedStage& a, const AttachedStage& b) {
        return StageOrder(a.type) < StageOrder(b.type);
    });
    return stages;
}

std::vector<ProgramVariable> CapturedOutputs(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    std::vector<ProgramVariable> outputs;
    for (GLint i = 0; i < count; i++) {
        GLchar name[NAME_BYTES] = {};
        GLsizei size = 0;
        GLenum type = 0;
        // Index i follows the order in which the varyings were named for capture before linking.
        glGetTransformFeedbackVarying(program, i, NAME_BYTES, NULL, &size, &type, name);
        ProgramVariable output;
        output.name = name;
        output.type = type;
        output.size = size;
        outputs.push_back(output);
    }
    return outputs;
}

std::vector<ProgramVariable> ActiveInputs(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    std::vector<ProgramVariable> inputs;
    for (GLint i = 0; i < count; i++) {
        GLchar name[NAME_BYTES] = {};
        ProgramVariable input;
        glGetActiveAttrib(program, i, NAME_BYTES, NULL, &input.size, &input.type, name);
        // Built-ins such as gl_VertexID may be listed as active but have no attribute location, so
        // the result can be shorter than count.
        if (strncmp(name, "gl_", 3) == 0)
            continue;
        input.name = name;
        input.location = glGetAttribLocation(program, name);
        inputs.push_back(input);
    }
    return inputs;
}

// GL accepts these queries only for a linked program with a geometry stage; otherwise it raises an
// error and the fields keep their initial values.
GeometryLayout ReadGeometryLayout(GLuint program)
{
    GeometryLayout layout;
    glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &layout.input);
    glGetProgramiv(program, GL_GEOMETRY_OUTPUT_TYPE, &layout.output);
    glGetProgramiv(program, GL_GEOMETRY_VERTICES_OUT, &layout.max_vertices);
    return layout;
}

// Types outside the float family fall through to hex: GL_INT gives "GL type 0x1404".
std::string TypeName(GLenum type)
{
    switch (type) {
    case GL_FLOAT:
        return "float";
    case GL_FLOAT_VEC2:
        return "vec2";
    case GL_FLOAT_VEC3:
        return "vec3";
    case GL_FLOAT_VEC4:
        return "vec4";
    default:
        char name[32];
        snprintf(name, sizeof(name), "GL type 0x%04X", type);
        return name;
    }
}

// Covers both input and output primitives of a geometry stage; others show as hex, so
// GL_TRIANGLE_FAN gives "GL primitive 0x0006".
std::string PrimitiveName(GLint primitive)
{
    switch (primitive) {
    case GL_POINTS:
        return "points";
    case GL_LINES:
        return "lines";
    case GL_LINE_STRIP:
        return "line_strip";
    case GL_TRIANGLES:
        return "triangles";
    case GL_TRIANGLE_STRIP:
        return "triangle_strip";
    case GL_LINES_ADJACENCY:
        return "lines_adjacency";
    case GL_TRIANGLES_ADJACENCY:
        return "triangles_adjacency";
    default:
        char name[32];
        snprintf(name, sizeof(name), "GL primitive 0x%04X", primitive);
        return name;
    }
}
