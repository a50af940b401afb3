/*
 * Wraps the GL queries on shaders and programs in functions that return strings, vectors and small
 * structs. InfoLog serves both kinds of log, ListedVariables serves the three lists of variables,
 * and NameIn serves both naming functions, each with the differing part passed in. Results start
 * at zero or GL_FALSE, so a query that GL refuses reads as empty, not linked or not compiled. A GL
 * context must be current, and errors the queries raise stay in GL's flags for the caller to
 * clear.
 */
#include "sets/program_queries.h"

#include <stdio.h>

#include <algorithm>

// Room for a name with its closing zero; GL cuts a longer name to fit.
static const GLsizei NAME_BYTES = 256;

template <typename GetParameter, typename GetLog>
static std::string InfoLog(GLuint name, GetParameter get_parameter, GetLog get_log)
{
    GLint log_length = 0;
    get_parameter(name, GL_INFO_LOG_LENGTH, &log_length);
    // GL counts the closing zero in the length, so 1 is a log without text.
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
    // Starts as GL_FALSE, so a failed query counts as not compiled.
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE;
}

bool ProgramLinked(GLuint program)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

// Any type besides vertex and geometry sorts last, with the fragment stage.
static int StageOrder(GLint type)
{
    return type == GL_VERTEX_SHADER ? 0 : type == GL_GEOMETRY_SHADER ? 1 : 2;
}

std::vector<AttachedStage> AttachedStages(GLuint program)
{
    GLint attached_count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached_count);
    // A count of zero leaves the vector empty, and GL is then not asked for the names.
    std::vector<GLuint> shaders(attached_count > 0 ? attached_count : 0);
    if (!shaders.empty())
        glGetAttachedShaders(program, attached_count, NULL, shaders.data());
    std::vector<AttachedStage> stages;
    for (GLuint shader : shaders) {
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        stages.push_back({type, shader});
    }
    // GL promises no order for attached shaders, so they are sorted here to keep logs and file
    // lists in pipeline order.
    std::stable_sort(stages.begin(), stages.end(), [](const AttachedStage& a, const AttachedStage& b) {
        return StageOrder(a.type) < StageOrder(b.type);
    });
    return stages;
}

// Every variable GL lists under count_name, by index, through get (glGetActiveAttrib and its like)
template <typename Size, typename Get>
static std::vector<ProgramVariable> ListedVariables(GLuint program, GLenum count_name, Get get)
{
    // Size is a template parameter because GL writes the size of a captured output as GLsizei and
    // that of an attribute or uniform as GLint.
    GLint count = 0;
    glGetProgramiv(program, count_name, &count);
    std::vector<ProgramVariable> variables;
    for (GLint i = 0; i < count; i++) {
        // Cleared for each variable, so an entry GL leaves unwritten gets an empty name instead of
        // the one before it.
        GLchar name[NAME_BYTES] = {};
        Size size = 0;
        GLenum type = 0;
        get(program, i, NAME_BYTES, NULL, &size, &type, name);
        ProgramVariable variable;
        variable.name = name;
        variable.type = type;
        variable.size = (GLint)size;
        variables.push_back(variable);
    }
    return variables;
}

std::vector<ProgramVariable> CapturedOutputs(GLuint program)
{
    return ListedVariables<GLsizei>(program, GL_TRANSFORM_FEEDBACK_VARYINGS, glGetTransformFeedbackVarying);
}

std::vector<ProgramVariable> ActiveInputs(GLuint program)
{
    std::vector<ProgramVariable> inputs;
    for (ProgramVariable& input : ListedVariables<GLint>(program, GL_ACTIVE_ATTRIBUTES, glGetActiveAttrib)) {
        // compare takes at most three characters, so a name shorter than that is simply unequal
        // and is kept.
        if (input.name.compare(0, 3, "gl_") == 0)
            continue;
        input.location = glGetAttribLocation(program, input.name.c_str());
        inputs.push_back(input);
    }
    return inputs;
}

std::vector<ProgramVariable> ActiveUniforms(GLuint program)
{
    std::vector<ProgramVariable> uniforms;
    for (ProgramVariable& uniform : ListedVariables<GLint>(program, GL_ACTIVE_UNIFORMS, glGetActiveUniform))
        if (uniform.name.compare(0, 3, "gl_") != 0)
            uniforms.push_back(uniform);
    return uniforms;
}

GeometryLayout ReadGeometryLayout(GLuint program)
{
    // The program must be linked and hold a geometry stage; otherwise GL raises an error and the
    // fields stay 0. Since GL_POINTS is 0, such a layout would read as "points".
    GeometryLayout layout;
    glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &layout.input);
    glGetProgramiv(program, GL_GEOMETRY_OUTPUT_TYPE, &layout.output);
    glGetProgramiv(program, GL_GEOMETRY_VERTICES_OUT, &layout.max_vertices);
    return layout;
}

struct GlName {
    GLint value;
    const char* name;
};

// Types outside these four are shown by number: an int output, GL_INT, comes out as "GL type
// 0x1404".
static const GlName TYPE_NAMES[] = {
    {GL_FLOAT, "float"}, {GL_FLOAT_VEC2, "vec2"}, {GL_FLOAT_VEC3, "vec3"}, {GL_FLOAT_VEC4, "vec4"}};
static const GlName PRIMITIVE_NAMES[] = {{GL_POINTS, "points"},
                                         {GL_LINES, "lines"},
                                         {GL_LINE_STRIP, "line_strip"},
                                         {GL_TRIANGLES, "triangles"},
                                         {GL_TRIANGLE_STRIP, "triangle_strip"},
                                         {GL_LINES_ADJACENCY, "lines_adjacency"},
                                         {GL_TRIANGLES_ADJACENCY, "triangles_adjacency"}};

// value's name in the table, or what it is ("GL type") and its number
template <size_t COUNT> static std::string NameIn(const GlName (&table)[COUNT], GLint value, const char* what)
{
    for (const GlName& entry : table)
        if (entry.value == value)
            return entry.name;
    // The longest result, "GL primitive 0x" with eight hex digits, is 23 characters and fits with
    // its closing zero.
    char name[32];
    snprintf(name, sizeof(name), "%s 0x%04X", what, (unsigned)value);
    return name;
}

std::string TypeName(GLenum type)
{
    return NameIn(TYPE_NAMES, (GLint)type, "GL type");
}

std::string PrimitiveName(GLint primitive)
{
    return NameIn(PRIMITIVE_NAMES, primitive, "GL primitive");
}
