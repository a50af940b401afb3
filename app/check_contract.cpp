/*
 * Checks that the GL context and a shader set meet what zuna needs, and reports what it learns as
 * findings and in the summary. The context's versions come first, then the set's four files, then
 * the two built programs: their logs, the captured outputs, the vertex inputs and the geometry
 * stage. CheckPrograms needs ctrl_prog and render_prog already built and the texts from
 * ReadSetFiles, which it searches to give findings a line and column. Its result says whether the
 * set's frames can be run.
 */
#include "app/check_contract.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/check_capture.h"
#include "app/check_gl.h"
#include "app/check_logs.h"
#include "shaders/program_builder.h"

// zuna's geometry stages and its sets' "#version 330"
static const int NEEDED_GL_MAJOR = 3;
static const int NEEDED_GL_MINOR = 2;
static const int NEEDED_GLSL_MAJOR = 3;
// GLSL writes its minor version with two digits, so 3.30 is read as 3 and 30.
static const int NEEDED_GLSL_MINOR = 30;
// The streams sit at attribute locations 0 to 2
static const int STREAM_LOCATIONS = 3;
// GL cuts a longer name to fit, its closing zero included.
static const GLsizei NAME_BYTES = 256;
// GL keeps one error flag per kind; more than this many means a lost context
static const int MAX_ERROR_FLAGS = 16;

std::string SetFilePath(const std::string& dir, const char* name)
{
    // Gives the path as the user wrote the folder, for use as a finding's location: "sets/a" and
    // "tfvs.fx" make "sets/a/tfvs.fx".
    return (std::filesystem::path(dir) / name).string();
}

// "4.5 (Compatibility Profile) Mesa ..." or "1.40 NVIDIA ..." as major and minor
static bool ParseVersion(const std::string& text, int* major, int* minor)
{
    // Both numbers must be read. Text that starts with a word, as "OpenGL ES 3.2" does, fails and
    // is treated by the caller as a version too low.
    return sscanf(text.c_str(), "%d.%d", major, minor) == 2;
}

void CheckGlRequirement(CheckSummary* summary)
{
    summary->renderer = GlString(GL_RENDERER);
    summary->gl_version = GlString(GL_VERSION);
    summary->glsl_version = GlString(GL_SHADING_LANGUAGE_VERSION);
    // Versions are compared as one number: GL 3.1 gives 301, below the 302 needed, and 4.5 gives
    // 405. For GLSL, 1.40 gives 140, below 330. When parsing fails the numbers are not looked at,
    // so the second check cannot pass on values left from the first.
    int major = 0, minor = 0;
    if (!ParseVersion(summary->gl_version, &major, &minor) ||
        major * 100 + minor < NEEDED_GL_MAJOR * 100 + NEEDED_GL_MINOR)
        AddFinding(summary->dir, NO_LINE, NO_LINE, "error",
                   "the GL context is version '" + summary->gl_version + "' on '" + summary->renderer +
                       "': zuna needs GL 3.2 or later, for its geometry stage");
    // GLSL 3.30 goes with GL 3.3, and a context offers every version up to its own
    if (!ParseVersion(summary->glsl_version, &major, &minor) ||
        major * 100 + minor < NEEDED_GLSL_MAJOR * 100 + NEEDED_GLSL_MINOR)
        AddFinding(summary->dir, NO_LINE, NO_LINE, "error",
                   "the GL context offers GLSL '" + summary->glsl_version + "' on '" + summary->renderer +
                       "': zuna's sets need GLSL 3.30 (#version 330)");
}

static void ReadSetFile(const std::string& dir, const std::string& absolute_dir, const char* name, ShaderText* text)
{
    // What ReadShaderFile prints while reading is its sign of a problem here, so stdout is
    // captured around the call and the text goes into a finding. The two capture calls must stay
    // paired around it.
    BeginStdoutCapture();
    *text = ReadShaderFile(name);
    std::string printed = EndStdoutCapture();
    // Trailing line breaks would split the finding where the text is quoted.
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    std::string path = SetFilePath(dir, name);
    // The file is read by its bare name, against the working directory, so the full path tells the
    // user where it was looked for.
    std::filesystem::path searched = std::filesystem::path(absolute_dir) / name;
    // With an error code, exists() does not throw; a path that cannot be examined counts as
    // missing. The tests below run from the most basic cause to the least, so a file gets one
    // finding at most.
    std::error_code error;
    if (!std::filesystem::exists(searched, error))
        AddFinding(path, NO_LINE, NO_LINE, "error",
                   "missing: no file at " + searched.string() + "; its stage is left out");
    else if (!printed.empty())
        AddFinding(path, NO_LINE, NO_LINE, "error",
                   "cannot be read as a shader file (zuna prints '" + printed + "'): " + searched.string() +
                       "; its stage is left out");
    else if (text->Text() == NULL)
        AddFinding(path, NO_LINE, NO_LINE, "warning",
                   "empty: " + searched.string() + " holds no text; its stage is left out");
}

void ReadSetFiles(SetFiles* files, const std::string& absolute_dir)
{
    // The update's file comes before the draw's three, and their findings appear in that order.
    ReadSetFile(files->dir, absolute_dir, "tfvs.fx", &files->update_vertex);
    ReadSetFile(files->dir, absolute_dir, "rendervs.fx", &files->render_vertex);
    ReadSetFile(files->dir, absolute_dir, "rendergs.fx", &files->render_geometry);
    ReadSetFile(files->dir, absolute_dir, "renderfs.fx", &files->render_fragment);
}

static bool IsNameCharacter(char c)
{
    // Plain ASCII ranges, the characters of a GLSL name, whatever the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where a whole word starts in line at or after from, or npos
static size_t FindWord(const std::string& line, const std::string& word, size_t from = 0)
{
    // A hit inside a longer name is passed over and the search goes on one character later.
    // Looking for "pos" in "nextpos = pos" rejects index 4, where a name character precedes it,
    // and returns 10.
    for (size_t at = line.find(word, from); at != std::string::npos; at = line.find(word, at + 1)) {
        bool starts = at == 0 || !IsNameCharacter(line[at - 1]);
        bool ends = at + word.size() >= line.size() || !IsNameCharacter(line[at + word.size()]);
        if (starts && ends)
            return at;
    }
    return std::string::npos;
}

struct Declaration {
    // Stays NO_LINE when no declaration was found, so it can be handed to AddFinding as it is.
    int line = NO_LINE;
    int column = NO_LINE;
    // The declaration's text before the name
    std::string before;
};

// The first line that declares name with the qualifier ("in" or "out") before
// it, comments after "//" left out; a file's own line numbers, CR LF or not
static Declaration FindDeclaration(const char* text, const char* qualifier, const std::string& name)
{
    Declaration found;
    if (text == NULL)
        return found;
    const char* start = text;
    // Lines are counted from 1. The last one is searched even without a line break, and then ends
    // the loop.
    for (int number = 1;; number++) {
        const char* end = strchr(start, '\n');
        std::string line = end == NULL ? std::string(start) : std::string(start, end - start);
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        size_t at = FindWord(line, name);
        if (at != std::string::npos) {
            // The name alone is not enough, since it also appears where it is used. In
            // "layout(location = 0) in vec4 pos;" the qualifier is at index 21 and the name at 29,
            // so the column is 30 and before holds "layout(location = 0) in vec4 ".
            size_t qualifier_at = FindWord(line, qualifier);
            if (qualifier_at != std::string::npos && qualifier_at < at) {
                found.line = number;
                found.column = (int)at + 1;
                found.before = line.substr(0, at);
                return found;
            }
        }
        if (end == NULL)
            return found;
        start = end + 1;
    }
}

static std::string TypeName(GLenum type)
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
    // Types the streams do not use are shown by number: an ivec4 comes out as "GL type 0x8B55".
    default:
        char name[32];
        snprintf(name, sizeof(name), "GL type 0x%04X", type);
        return name;
    }
}

static std::string PrimitiveName(GLint primitive)
{
    // The cases are the layout words GLSL has for a geometry stage's input and output, so a
    // message can quote what the shader would say.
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

// A program's stage files by GL stage, with the text read of each
struct ProgramFiles {
    const char* vertex;
    // NULL for the update, which has a vertex file alone; CheckProgramBuild tells the two programs
    // apart by this.
    const char* geometry;
    const char* fragment;
    // The texts are borrowed from the set's files, which must outlive this struct.
    const char* vertex_text;
    const char* geometry_text;
    const char* fragment_text;
};

static const char* StageFile(const ProgramFiles& names, GLint type)
{
    if (type == GL_VERTEX_SHADER)
        return names.vertex;
    if (type == GL_GEOMETRY_SHADER)
        return names.geometry;
    // Any type other than vertex and geometry is taken as the fragment stage, here and in the two
    // functions below.
    return names.fragment;
}

static const char* StageText(const ProgramFiles& names, GLint type)
{
    if (type == GL_VERTEX_SHADER)
        return names.vertex_text;
    if (type == GL_GEOMETRY_SHADER)
        return names.geometry_text;
    return names.fragment_text;
}

static int StageOrder(GLint type)
{
    // Sorts stages in pipeline order, because GL promises no order for a program's attached
    // shaders.
    return type == GL_VERTEX_SHADER ? 0 : type == GL_GEOMETRY_SHADER ? 1 : 2;
}

// A shader's or a program's whole log, "" when it has none
template <typename GetParameter, typename GetLog>
static std::string InfoLog(GLuint name, GetParameter get_parameter, GetLog get_log)
{
    GLint log_length = 0;
    get_parameter(name, GL_INFO_LOG_LENGTH, &log_length);
    // GL counts the closing zero in the length, so a length of 1 is an empty log too.
    if (log_length <= 1)
        return "";
    std::vector<GLchar> text(log_length, 0);
    get_log(name, log_length, NULL, text.data());
    // The last byte stays zero even if the driver fills the whole buffer
    text[log_length - 1] = 0;
    return text.data();
}

// The compile logs of the program's stages, vertex first, and then whether it linked, with its log.
// The shaders, deleted once attached, live on while the program holds them.
static bool CheckProgramBuild(GLuint program, const char* program_name, const ProgramFiles& names,
                              const std::string& dir, bool* has_geometry)
{
    GLint attached_count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached_count);
    // An empty vector when nothing is attached: the stages are then skipped and only the link is
    // judged.
    std::vector<GLuint> shaders(attached_count > 0 ? attached_count : 0);
    if (!shaders.empty())
        check_gl.GetAttachedShaders(program, attached_count, NULL, shaders.data());
    std::vector<std::pair<GLint, GLuint>> stages;
    for (GLuint shader : shaders) {
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        stages.push_back({type, shader});
    }
    std::sort(stages.begin(), stages.end(),
              [](const auto& a, const auto& b) { return StageOrder(a.first) < StageOrder(b.first); });
    std::string files;
    for (const auto& [type, shader] : stages) {
        // Set to true or left alone, so the caller's flag must start false.
        if (type == GL_GEOMETRY_SHADER)
            *has_geometry = true;
        std::string path = SetFilePath(dir, StageFile(names, type));
        files += (files.empty() ? "" : ", ") + path;
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        // The log is passed on whether or not the stage compiled, together with that result.
        TranslateCompileLog(path, StageText(names, type), log, compiled == GL_TRUE);
        // A failed stage with no log would otherwise leave no finding to explain it.
        if (compiled != GL_TRUE && log.empty())
            AddFinding(path, NO_LINE, NO_LINE, "error", "did not compile, and the driver says no more");
    }

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    // Reads like "ctrl_prog (sets/a/tfvs.fx)", built from the stages really attached, so a file
    // that was left out is not listed.
    std::string what = std::string(program_name) + " (" + (files.empty() ? "no stages" : files) + ")";
    // The update's findings go on its one file; the draw's on the set
    std::string location = names.geometry == NULL ? SetFilePath(dir, names.vertex) : dir;
    TranslateLinkLog(location, what + " link", log, linked == GL_TRUE);
    // Reported apart from the log, so a failed link gives an error even when the driver's log is
    // empty.
    if (linked != GL_TRUE)
        AddFinding(location, NO_LINE, NO_LINE, "error", what + " did not link");
    return linked == GL_TRUE;
}

// Exactly nextpos, nextacc and nextstate, each a vec4, in that order
static bool CheckCaptures(const SetFiles& files, CheckSummary* summary)
{
    std::string path = SetFilePath(files.dir, "tfvs.fx");
    GLint count = 0;
    glGetProgramiv(ctrl_prog, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    // Two verdicts: right covers count, names, order and types and is what the caller gets, while
    // names_right leaves out types. With nextpos written as vec3, right turns false and the
    // finding in the loop explains it, while names_right stays true and holds back the general
    // finding at the end.
    bool right = count == CAPTURE_COUNT;
    bool names_right = count == CAPTURE_COUNT;
    std::string captured;
    for (GLint i = 0; i < count; i++) {
        // Zeroed, so that a name GL does not fill in reads as empty.
        GLchar name[NAME_BYTES] = {};
        GLsizei size = 0;
        GLenum type = 0;
        check_gl.GetTransformFeedbackVarying(ctrl_prog, i, NAME_BYTES, NULL, &size, &type, name);
        std::string type_name = TypeName(type);
        // Arrays get their length, as in "vec4[2]", since a vec4 array is as wrong as another
        // type.
        if (size > 1)
            type_name += '[' + std::to_string(size) + ']';
        // Without a vertex stage GL still lists the names asked for, empty and typeless
        if (name[0] != 0) {
            summary->captures.push_back(std::string(name) + " " + type_name);
            captured += (captured.empty() ? "" : ", ") + summary->captures.back();
        }
        // The index is tested first, because a program can capture more outputs than CAPTURE_NAMES
        // has entries.
        bool in_place = i < CAPTURE_COUNT && strcmp(name, CAPTURE_NAMES[i]) == 0;
        right = right && in_place;
        names_right = names_right && in_place;
        if (in_place && (type != GL_FLOAT_VEC4 || size != 1)) {
            right = false;
            // When no single line holds both "out" and the name, line and column are NO_LINE and
            // the finding stands on the file alone.
            Declaration declaration = FindDeclaration(files.update_vertex.Text(), "out", name);
            AddFinding(path, declaration.line, declaration.column, "error",
                       std::string("'") + name + "' is captured as " + type_name + "; the update must write vec4 " +
                           name + ": the next frame reads four floats a particle from its buffer");
        }
    }
    // Also reached when nothing is captured: count is then 0 and the loop has not run.
    if (!names_right)
        AddFinding(path, NO_LINE, NO_LINE, "error",
                   "the update captures " + (captured.empty() ? std::string("nothing") : captured) +
                       "; it must capture exactly nextpos, nextacc and nextstate, each a vec4");
    return right;
}

// Active inputs at locations 0, 1 and 2 only, each placed by its own layout
static void CheckInputs(GLuint program, const char* file, const char* text, const std::string& dir)
{
    std::string path = SetFilePath(dir, file);
    GLint count = 0;
    // GL lists active inputs, so one that the shader declares but does not use draws no warning.
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; i++) {
        GLchar name[NAME_BYTES] = {};
        GLint size = 0;
        GLenum type = 0;
        check_gl.GetActiveAttrib(program, i, NAME_BYTES, NULL, &size, &type, name);
        // Built-in inputs such as gl_VertexID have no location of their own to check.
        if (strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = glGetAttribLocation(program, name);
        Declaration declaration = FindDeclaration(text, "in", name);
        // The layout stands before the name on its line, so the word "location" is looked for
        // there.
        bool placed_by_layout =
            declaration.line != NO_LINE && FindWord(declaration.before, "location") != std::string::npos;
        std::string quoted = std::string("input '") + name + "'";
        // One warning at most an input: a location outside 0 to 2 matters more than how it was
        // chosen. These warnings do not stop the frames from running.
        if (location < 0 || location >= STREAM_LOCATIONS)
            AddFinding(path, declaration.line, declaration.column, "warning",
                       quoted + " is at location " + std::to_string(location) +
                           ", where no stream is: the streams are at 0 (position), 1 (acceleration) and 2 (state)");
        else if (!placed_by_layout)
            AddFinding(path, declaration.line, declaration.column, "warning",
                       quoted + " has no layout(location = ...): GL placed it at location " + std::to_string(location) +
                           ", and another driver may place it elsewhere");
    }
}

static void CheckGeometry(const SetFiles& files, CheckSummary* summary)
{
    GLint input = 0, output = 0, vertices = 0;
    // GL answers these queries for a linked program with a geometry stage, which the caller has
    // made sure of.
    glGetProgramiv(render_prog, GL_GEOMETRY_INPUT_TYPE, &input);
    glGetProgramiv(render_prog, GL_GEOMETRY_OUTPUT_TYPE, &output);
    glGetProgramiv(render_prog, GL_GEOMETRY_VERTICES_OUT, &vertices);
    summary->geometry_in = PrimitiveName(input);
    summary->geometry_out = PrimitiveName(output);
    summary->max_vertices = vertices;
    if (input != GL_POINTS) {
        // Here "layout" is the qualifier and "in" the name, which finds a line such as
        // "layout(triangles) in;".
        Declaration declaration = FindDeclaration(files.render_geometry.Text(), "layout", "in");
        AddFinding(SetFilePath(files.dir, "rendergs.fx"), declaration.line, NO_LINE, "error",
                   "the geometry stage takes " + summary->geometry_in +
                       " in, but the draw sends points, so nothing is drawn: write layout(points) in;");
    }
}

bool CheckPrograms(const SetFiles& files, CheckSummary* summary)
{
    // Needed for the call alone, as the update has no geometry file.
    bool update_geometry = false;
    summary->ctrl_linked =
        CheckProgramBuild(ctrl_prog, "ctrl_prog", {"tfvs.fx", NULL, NULL, files.update_vertex.Text(), NULL, NULL},
                          files.dir, &update_geometry);
    summary->render_linked = CheckProgramBuild(render_prog, "render_prog",
                                               {"rendervs.fx", "rendergs.fx", "renderfs.fx", files.render_vertex.Text(),
                                                files.render_geometry.Text(), files.render_fragment.Text()},
                                               files.dir, &summary->has_geometry);
    bool captures_right = false;
    // Captures, inputs and geometry are asked of a program that linked; a failed one has its
    // findings from CheckProgramBuild. The two programs are judged apart, so the draw's inputs are
    // checked even when the update failed.
    if (summary->ctrl_linked) {
        captures_right = CheckCaptures(files, summary);
        CheckInputs(ctrl_prog, "tfvs.fx", files.update_vertex.Text(), files.dir);
    }
    if (summary->render_linked) {
        CheckInputs(render_prog, "rendervs.fx", files.render_vertex.Text(), files.dir);
        if (summary->has_geometry)
            CheckGeometry(files, summary);
    }
    // The queries leave no error behind for zuna's next build line to report
    for (int i = 0; i < MAX_ERROR_FLAGS && glGetError() != GL_NO_ERROR; i++) {
    }
    // The first cause found is the one given. A wrong geometry input is an error among the
    // findings but no reason to skip, so the frames still run.
    if (!summary->ctrl_linked)
        summary->dynamics_skipped = "ctrl_prog did not link";
    else if (!summary->render_linked)
        summary->dynamics_skipped = "render_prog did not link";
    else if (!captures_right)
        summary->dynamics_skipped = "the update does not capture the three vec4 streams the next frame reads";
    // An empty reason means go ahead, so dynamics_skipped has to be empty when this function is
    // called.
    return summary->dynamics_skipped.empty();
}
