#include "shaders/program_builder.h"

#include <stdio.h>

#include <vector>

#include "gl/gl_work.h"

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

// A shader's or a program's log as long as GL says it is, up to `most` bytes
// (0: no bound); empty when there is none. The last byte stays zero even if the
// driver fills the whole buffer.
static std::vector<GLchar> InfoLog(GLuint object, bool program, GLsizei most)
{
    GLint log_length = 0;
    (program ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &log_length);
    if (log_length <= 1)
        return {};
    GLsizei bytes = most != 0 ? most : log_length;
    std::vector<GLchar> log(bytes, 0);
    (program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, bytes, NULL, log.data());
    log[bytes - 1] = 0;
    return log;
}

// One stage compiled from its text and attached, said to gl_work as `item`'s compile
static void CompileStage(GLuint program, GLenum stage_type, const char* text, int item, const char* label,
                         bool print_lines)
{
    GLuint shader = glCreateShader(stage_type);
    glShaderSource(shader, 1, &text, NULL);
    SayGlWork(GL_WORK_COMPILE, item);
    glCompileShader(shader);

    // The log is printed whether it holds errors or only warnings
    std::vector<GLchar> log = InfoLog(shader, false, 0);
    if (!log.empty() && print_lines)
        printf("[name=%s]\n%s", label, log.data());

    // Attached even when it failed: the link log then tells the rest
    glAttachShader(program, shader);
    glDeleteShader(shader);
}

// The update program captures the streams; the draw program captures nothing
static GLuint CreateProgram(int which, const SetTexts& texts, bool print_lines)
{
    const SetProgram& stages = SET_PROGRAMS[which];
    GLuint program = glCreateProgram();
    const struct {
        GLenum type;
        int file;
        const char* label;
    } stage_files[] = {{GL_VERTEX_SHADER, stages.vertex, "VertexShader"},
                       {GL_GEOMETRY_SHADER, stages.geometry, "GeometryShader"},
                       {GL_FRAGMENT_SHADER, stages.fragment, "FragmentShader"}};
    for (const auto& stage : stage_files)
        if (texts.Text(stage.file) != NULL)
            CompileStage(program, stage.type, texts.Text(stage.file), stage.file, stage.label, print_lines);

    if (which == PROGRAM_UPDATE) {
        glTransformFeedbackVaryings(program, CAPTURE_COUNT, CAPTURE_NAMES, GL_SEPARATE_ATTRIBS);
        GLenum error = glGetError();
        if (print_lines)
            printf("DEBUG %08d, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=%08X\n",
                   CAPTURE_LINE_NUMBER, error);
    }

    SayGlWork(GL_WORK_LINK, which);
    glLinkProgram(program);

    std::vector<GLchar> log = InfoLog(program, true, PROGRAM_LOG_BYTES);
    if (!log.empty() && print_lines)
        printf("[glGetProgramInfoLog]\n%s\n\n", log.data());
    GLenum error = glGetError();
    if (print_lines)
        printf("DEBUG %08d, glLinkProgram -> glGetError=%08X\n", LINK_LINE_NUMBER, error);
    return program;
}

SetPrograms BuildPrograms(const SetTexts& texts, bool print_lines)
{
    SetPrograms programs;
    programs.update = CreateProgram(PROGRAM_UPDATE, texts, print_lines);
    programs.draw = CreateProgram(PROGRAM_RENDER, texts, print_lines);
    return programs;
}

GLuint BuildProgramFromTexts(const StageText* stages, int stage_count, const char* const* captures,
                             int capture_count, int link_item)
{
    GLuint program = glCreateProgram();
    for (int i = 0; i < stage_count; i++)
        CompileStage(program, stages[i].type, stages[i].text, stages[i].item, "", false);
    if (capture_count > 0)
        glTransformFeedbackVaryings(program, capture_count, captures, GL_SEPARATE_ATTRIBS);
    SayGlWork(GL_WORK_LINK, link_item);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    glDeleteProgram(program);
    return 0;
}

void DeleteSetPrograms(const SetPrograms& programs)
{
    glDeleteProgram(programs.update);
    glDeleteProgram(programs.draw);
}

SetPrograms LoadedPrograms()
{
    return {ctrl_prog, render_prog};
}

void LoadPrograms()
{
    // Every file is read before the first compile, so open failures print first
    SetTexts texts = ReadSetTexts();
    PrintReadProblems(texts);
    SetPrograms programs = BuildPrograms(texts, true);
    ctrl_prog = programs.update;
    render_prog = programs.draw;

    printf("DEBUG ctrl_prog=%d\n", (int)ctrl_prog);
    printf("DEBUG render_prog=%d\n", (int)render_prog);
    // A shader author watching a piped log sees this build's result now
    fflush(stdout);
}

void DeletePrograms()
{
    DeleteSetPrograms(LoadedPrograms());
}
