#include "shaders/program_builder.h"

#include <stdio.h>

#include <vector>

#include "shaders/shader_source.h"

GLuint ctrl_prog = 0;
GLuint render_prog = 0;

// NOTE: the lines a build prints are a fixed format that shader authors and their
// scripts read: the "[name=...]" and "[glGetProgramInfoLog]" headers, the two DEBUG
// lines with their fixed numbers and error codes, and the two program names. Change
// none of them. A shader log is read into a buffer as long as GL says it is, so it
// is printed whole; the program log has always been read into a fixed buffer of
// 4,096 bytes, so it is cut after 4,095 characters, and kept logs rely on that too.
static const int CAPTURE_LINE_NUMBER = 83;
static const int LINK_LINE_NUMBER = 97;
static const GLsizei PROGRAM_LOG_BYTES = 4096;

static void CompileStage(GLuint program, GLenum stage_type, const char* text, const char* label)
{
    GLuint shader = glCreateShader(stage_type);
    glShaderSource(shader, 1, &text, NULL);
    glCompileShader(shader);

    // The log is printed whether it holds errors or only warnings
    GLint log_length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length > 1) {
        std::vector<GLchar> log(log_length, 0);
        glGetShaderInfoLog(shader, log_length, NULL, log.data());
        // The last byte stays zero even if the driver fills the whole buffer
        log[log_length - 1] = 0;
        printf("[name=%s]\n%s", label, log.data());
    }

    // Attached even when it failed: the link log then tells the rest
    glAttachShader(program, shader);
    glDeleteShader(shader);
}

static GLuint CreateProgram(const char* vertex_text, const char* geometry_text, const char* fragment_text,
                            const char* const* capture_names, GLsizei capture_count)
{
    GLuint program = glCreateProgram();
    if (vertex_text != NULL)
        CompileStage(program, GL_VERTEX_SHADER, vertex_text, "VertexShader");
    if (geometry_text != NULL)
        CompileStage(program, GL_GEOMETRY_SHADER, geometry_text, "GeometryShader");
    if (fragment_text != NULL)
        CompileStage(program, GL_FRAGMENT_SHADER, fragment_text, "FragmentShader");

    if (capture_count != 0) {
        glTransformFeedbackVaryings(program, capture_count, capture_names, GL_SEPARATE_ATTRIBS);
        printf("DEBUG %08d, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=%08X\n", CAPTURE_LINE_NUMBER,
               glGetError());
    }

    glLinkProgram(program);

    GLint log_length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length > 1) {
        std::vector<GLchar> log(PROGRAM_LOG_BYTES, 0);
        glGetProgramInfoLog(program, PROGRAM_LOG_BYTES, NULL, log.data());
        log[PROGRAM_LOG_BYTES - 1] = 0;
        printf("[glGetProgramInfoLog]\n%s\n\n", log.data());
    }
    printf("DEBUG %08d, glLinkProgram -> glGetError=%08X\n", LINK_LINE_NUMBER, glGetError());
    return program;
}

void LoadPrograms()
{
    // Every file is read before the first compile, so open failures print first
    ShaderText update_vertex = ReadShaderFile(SET_FILE_NAMES[FILE_UPDATE_VERTEX]);
    ShaderText render_vertex = ReadShaderFile(SET_FILE_NAMES[FILE_RENDER_VERTEX]);
    ShaderText render_geometry = ReadShaderFile(SET_FILE_NAMES[FILE_RENDER_GEOMETRY]);
    ShaderText render_fragment = ReadShaderFile(SET_FILE_NAMES[FILE_RENDER_FRAGMENT]);

    ctrl_prog = CreateProgram(update_vertex.Text(), NULL, NULL, CAPTURE_NAMES, CAPTURE_COUNT);
    render_prog = CreateProgram(render_vertex.Text(), render_geometry.Text(), render_fragment.Text(), NULL, 0);

    printf("DEBUG ctrl_prog=%d\n", (int)ctrl_prog);
    printf("DEBUG render_prog=%d\n", (int)render_prog);
    // A shader author watching a piped log sees this build's result now
    fflush(stdout);
}

void DeletePrograms()
{
    glDeleteProgram(ctrl_prog);
    glDeleteProgram(render_prog);
}
