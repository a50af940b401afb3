/*
 * Checks that the built programs fit the way zuna feeds them: an update that captures three vec4
 * streams, and a draw that receives them as points. CheckPrograms first collects the compile and
 * link results of both programs, then queries only those that linked, and writes what it learns to
 * build and what is wrong to findings. Its return value is narrower than the findings: only a
 * failed link or wrong captures stop frames from running. CheckGlRequirement stands apart and
 * looks at the context, not at the programs.
 */
#include "sets/set_contract.h"

#include <stdio.h>
#include <string.h>

#include "sets/driver_logs.h"
#include "sets/glsl_text.h"
#include "sets/program_queries.h"
#include "shaders/program_builder.h"

// zuna's geometry stages and its sets' "#version 330"
static const int NEEDED_GL_MAJOR = 3;
static const int NEEDED_GL_MINOR = 2;
static const int NEEDED_GLSL_MAJOR = 3;
// GLSL writes its minor version with two digits, so 3.30 is compared as 30 and not as 3.
static const int NEEDED_GLSL_MINOR = 30;
// GL keeps one error flag per kind; more than this many means a lost context
static const int MAX_ERROR_FLAGS = 16;

// The two versions are checked separately, since one can pass alone: a GL 3.2 context with GLSL
// 1.50 meets the first need and fails the second. The strings are stored in build either way.
void CheckGlRequirement(const std::string& dir, SetBuild* build, Findings* findings)
{
    build->renderer = GlString(GL_RENDERER);
    build->gl_version = GlString(GL_VERSION);
    build->glsl_version = GlString(GL_SHADING_LANGUAGE_VERSION);
    if (!VersionAtLeast(build->gl_version.c_str(), NEEDED_GL_MAJOR, NEEDED_GL_MINOR))
        AddFinding(findings, dir, NO_LINE, NO_LINE, "error",
                   "the GL context is version '" + build->gl_version + "' on '" + build->renderer +
                       "': zuna needs GL 3.2 or later, for its geometry stage");
    // GLSL 3.30 goes with GL 3.3, and a context offers every version up to its own
    if (!VersionAtLeast(build->glsl_version.c_str(), NEEDED_GLSL_MAJOR, NEEDED_GLSL_MINOR))
        AddFinding(findings, dir, NO_LINE, NO_LINE, "error",
                   "the GL context offers GLSL '" + build->glsl_version + "' on '" + build->renderer +
                       "': zuna's sets need GLSL 3.30 (#version 330)");
}

// The set's file for a GL stage of the program
static int StageFile(const SetProgram& program, GLint type)
{
    // The answer may be NO_FILE when the set has no file for that stage, so callers test for it
    // before they use it.
    if (type == GL_VERTEX_SHADER)
        return program.vertex;
    if (type == GL_GEOMETRY_SHADER)
        return program.geometry;
    return program.fragment;
}

// As the drivers' logs name the stages
static const char* StageName(GLint type)
{
    return type == GL_VERTEX_SHADER ? "vertex" : type == GL_GEOMETRY_SHADER ? "geometry" : "fragment";
}

// The compile logs of the program's stages, vertex first, and then whether it linked, with its log
static bool CheckProgramBuild(GLuint name, const SetProgram& program, const ShaderSetTexts& set, bool* has_geometry,
                              Findings* findings)
{
    std::string files;
    std::vector<LinkedFile> linked_files;
    for (const AttachedStage& stage : AttachedStages(name)) {
        // Only ever set to true here, so the caller must pass it in as false.
        if (stage.type == GL_GEOMETRY_SHADER)
            *has_geometry = true;
        int file = StageFile(program, stage.type);
        // Without a file there is no path or text to tie a message to, so the stage's log is not
        // read.
        if (file == NO_FILE)
            continue;
        std::string path = PathInSet(set.dir, file);
        files += (files.empty() ? "" : ", ") + path;
        // Keeps path, stage name and text together, so that TranslateLinkLog has each stage's own
        // source beside the program's log.
        linked_files.push_back({path, StageName(stage.type), set.Text(file)});
        // Status and log are asked for separately because a driver may write warnings for a shader
        // that compiled. The log is passed on in both cases, and a failure with an empty log gets
        // a finding of its own so that it is not silent.
        bool compiled = ShaderCompiled(stage.shader);
        std::string log = ShaderInfoLog(stage.shader);
        TranslateCompileLog(findings, path, set.Text(file), log, compiled);
        if (!compiled && log.empty())
            AddFinding(findings, path, NO_LINE, NO_LINE, "error", "did not compile, and the driver says no more");
    }

    bool linked = ProgramLinked(name);
    std::string log = ProgramInfoLog(name);
    // Names the program with its files in brackets, in stage order, or "no stages" when none could
    // be listed.
    std::string what = std::string(program.name) + " (" + (files.empty() ? "no stages" : files) + ")";
    // The update's findings go on its one file; the draw's on the set
    std::string location = program.geometry == NO_FILE ? PathInSet(set.dir, program.vertex) : set.dir;
    TranslateLinkLog(findings, location, what + " link", log, linked, linked_files);
    // Added even when the log already explained the failure, unlike the compile case above, so a
    // failed link has at least this one finding.
    if (!linked)
        AddFinding(findings, location, NO_LINE, NO_LINE, "error", what + " did not link");
    return linked;
}

// Exactly nextpos, nextacc and nextstate, each a vec4, in that order
static bool CheckCaptures(const ShaderSetTexts& set, GLuint update, SetBuild* build, Findings* findings)
{
    std::string path = PathInSet(set.dir, FILE_UPDATE_VERTEX);
    std::vector<ProgramVariable> outputs = CapturedOutputs(update);
    int count = (int)outputs.size();
    // Two flags, because names and types are reported differently. names_right covers count, names
    // and order, and leads to the one finding on the whole list; right also covers types and is
    // the result. With nextacc as a vec3, right turns false and names_right stays true, so only
    // the finding at its declaration appears. With nextacc and nextstate swapped both turn false,
    // and the list finding appears.
    bool right = count == CAPTURE_COUNT;
    bool names_right = count == CAPTURE_COUNT;
    std::string captured;
    for (int i = 0; i < count; i++) {
        const ProgramVariable& output = outputs[i];
        std::string type_name = TypeName(output.type);
        // An array is shown with its length, as in "vec4[2]".
        if (output.size > 1)
            type_name += '[' + std::to_string(output.size) + ']';
        // Without a vertex stage GL still lists the names asked for, empty and typeless
        if (!output.name.empty()) {
            build->captures.push_back(output.name + " " + type_name);
            captured += (captured.empty() ? "" : ", ") + build->captures.back();
        }
        // The bound is tested first, so a program that captures more outputs than expected does
        // not read past CAPTURE_NAMES.
        bool in_place = i < CAPTURE_COUNT && output.name == CAPTURE_NAMES[i];
        right = right && in_place;
        names_right = names_right && in_place;
        // Only an output in its right place has its type judged; one out of place is already
        // covered by the list finding.
        if (in_place && (output.type != GL_FLOAT_VEC4 || output.size != 1)) {
            right = false;
            Declaration declaration = FindDeclaration(set.Text(FILE_UPDATE_VERTEX), "out", output.name);
            AddFinding(findings, path, declaration.line, declaration.column, "error",
                       "'" + output.name + "' is captured as " + type_name + "; the update must write vec4 " +
                           output.name + ": the next frame reads four floats a particle from its buffer");
        }
    }
    // captured is empty when GL listed nothing or only nameless entries, and the message then says
    // "nothing".
    if (!names_right)
        AddFinding(findings, path, NO_LINE, NO_LINE, "error",
                   "the update captures " + (captured.empty() ? std::string("nothing") : captured) +
                       "; it must capture exactly " + CAPTURE_LIST + ", each a vec4");
    return right;
}

// Active inputs at the streams' locations only, each placed by its own layout
static void CheckInputs(GLuint program, int file, const ShaderSetTexts& set, Findings* findings)
{
    // Each input gets at most one warning, and a location without a stream comes before a missing
    // layout. "in vec4 a;" is warned about even if GL happens to place it at 1, while
    // "layout(location = 1) in vec4 a;" passes. Neither warning changes what CheckPrograms
    // returns.
    std::string path = PathInSet(set.dir, file);
    for (const ProgramVariable& input : ActiveInputs(program)) {
        // The declaration's text before the name shows whether the location was written in the
        // source; GL's answer alone cannot tell a chosen location from an assigned one.
        Declaration declaration = FindDeclaration(set.Text(file), "in", input.name);
        bool placed_by_layout =
            declaration.line != NO_LINE && FindWord(declaration.before, "location") != std::string::npos;
        std::string quoted = "input '" + input.name + "'";
        if (input.location < 0 || input.location >= STREAM_LOCATION_COUNT)
            AddFinding(findings, path, declaration.line, declaration.column, "warning",
                       quoted + " is at location " + std::to_string(input.location) +
                           ", where no stream is: the streams are at 0 (position), 1 (acceleration) and 2 (state)");
        else if (!placed_by_layout)
            AddFinding(findings, path, declaration.line, declaration.column, "warning",
                       quoted + " has no layout(location = ...): GL placed it at location " +
                           std::to_string(input.location) + ", and another driver may place it elsewhere");
    }
}

// Needs a linked draw program with a geometry stage. Its errors go to findings alone: nothing is
// returned, so CheckPrograms may still let frames run.
static void CheckGeometry(const ShaderSetTexts& set, GLuint draw, SetBuild* build, Findings* findings)
{
    GeometryLayout layout = ReadGeometryLayout(draw);
    build->geometry_in = PrimitiveName(layout.input);
    build->geometry_out = PrimitiveName(layout.output);
    build->max_vertices = layout.max_vertices;
    // A driver may link a stage over its limits and another refuse it: the limits the GL states
    std::string path = PathInSet(set.dir, FILE_RENDER_GEOMETRY);
    const char* text = set.Text(FILE_RENDER_GEOMETRY);
    // Uses the lookup for a layout entry instead of a variable: it finds the first line where the
    // word layout stands before max_vertices.
    Declaration max_line = FindDeclaration(text, "layout", "max_vertices");
    // A limit left at 0 by a refused query switches off its check below instead of failing every
    // set.
    GLint most_vertices = 0, most_components = 0;
    glGetIntegerv(GL_MAX_GEOMETRY_OUTPUT_VERTICES, &most_vertices);
    glGetIntegerv(GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS, &most_components);
    std::string names;
    // Counted from the source text, so a stage where no outputs are recognised gives 0. The total
    // is then not checked, which also keeps the division in the message away from zero.
    int components = VertexOutputComponents(text, &names);
    // Multiplied as long long, because both factors are ints and their product may not fit one.
    // With 8 components and a limit of 1,024, max_vertices 128 gives exactly 1,024 and passes; 129
    // gives 1,032 and is reported, with 1,024 / 8 = 128 as the most that fits.
    long long total = (long long)layout.max_vertices * components;
    if (most_vertices > 0 && layout.max_vertices > most_vertices)
        AddFinding(findings, path, max_line.line, max_line.column, "error",
                   "max_vertices " + Grouped(layout.max_vertices) + " is over this driver's limit of " +
                       Grouped(most_vertices) + " (GL_MAX_GEOMETRY_OUTPUT_VERTICES)");
    else if (most_components > 0 && components > 0 && total > most_components)
        AddFinding(findings, path, max_line.line, max_line.column, "error",
                   "the geometry stage may emit " + Grouped(layout.max_vertices) + " vertices a point (max_vertices) of " +
                       std::to_string(components) + " components each (" + names + "): " + Grouped(total) +
                       " components, over this driver's limit of " + Grouped(most_components) +
                       " (GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS), and another driver may refuse to link it; " +
                       "max_vertices = " + std::to_string(most_components / components) + " is the most that fits");
    // Tested apart from the limits, so a stage can be reported for both its input and its size.
    if (layout.input != GL_POINTS) {
        Declaration declaration = FindDeclaration(set.Text(FILE_RENDER_GEOMETRY), "layout", "in");
        AddFinding(findings, PathInSet(set.dir, FILE_RENDER_GEOMETRY), declaration.line, NO_LINE, "error",
                   "the geometry stage takes " + build->geometry_in +
                       " in, but the draw sends points, so nothing is drawn: write layout(points) in;");
    }
}

// zuna sets no uniform: each reads 0 in every frame
static void CheckUniforms(GLuint name, const SetProgram& program, const ShaderSetTexts& set, Findings* findings)
{
    GLint count = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    // Searched in pipeline order. A uniform declared in several stages is one entry in GL's list,
    // and its warning goes to the first file that declares it.
    const int files[] = {program.vertex, program.geometry, program.fragment};
    for (GLint i = 0; i < count; i++) {
        GLchar text[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name, (GLuint)i, (GLsizei)sizeof(text), NULL, &size, &type, text);
        // "colours[0]" and "Block.member" are declared as colours and Block
        std::string uniform(text, strcspn(text, "[."));
        // GL's own uniforms are not the set's to declare, so they get no warning.
        if (uniform.compare(0, 3, "gl_") == 0)
            continue;
        // If none of the files yields a declaration, the warning falls back to the set's folder,
        // without a line.
        std::string path = set.dir;
        Declaration declaration;
        for (int file : files) {
            if (file == NO_FILE)
                continue;
            declaration = FindDeclaration(set.Text(file), "uniform", uniform);
            if (declaration.line != NO_LINE) {
                path = PathInSet(set.dir, file);
                break;
            }
        }
        AddFinding(findings, path, declaration.line, declaration.column, "warning",
                   "uniform '" + uniform + "' is never set by zuna, so it reads 0 in every frame: make it a const " +
                       "with the value meant");
    }
}

// Both programs' build results are gathered before anything is returned, so one run reports the
// faults of both. build->has_geometry must be false on entry, as it is only ever raised.
std::string CheckPrograms(const ShaderSetTexts& set, const SetPrograms& programs, SetBuild* build,
                          Findings* findings)
{
    // Received and then ignored: build->has_geometry describes the draw program only.
    bool update_geometry = false;
    build->ctrl_linked =
        CheckProgramBuild(programs.update, SET_PROGRAMS[PROGRAM_UPDATE], set, &update_geometry, findings);
    build->render_linked =
        CheckProgramBuild(programs.draw, SET_PROGRAMS[PROGRAM_RENDER], set, &build->has_geometry, findings);
    bool captures_right = false;
    // GL's lists of captures, inputs and uniforms are filled in by a successful link, so a program
    // that failed is not queried.
    if (build->ctrl_linked) {
        captures_right = CheckCaptures(set, programs.update, build, findings);
        CheckInputs(programs.update, FILE_UPDATE_VERTEX, set, findings);
    }
    if (build->ctrl_linked)
        CheckUniforms(programs.update, SET_PROGRAMS[PROGRAM_UPDATE], set, findings);
    if (build->render_linked) {
        CheckUniforms(programs.draw, SET_PROGRAMS[PROGRAM_RENDER], set, findings);
        CheckInputs(programs.draw, FILE_RENDER_VERTEX, set, findings);
        // Asking for the geometry layout of a program without that stage is a GL error, so the
        // flag set during the build check decides.
        if (build->has_geometry)
            CheckGeometry(set, programs.draw, build, findings);
    }
    // The queries leave no error behind for zuna's next build line to report
    for (int i = 0; i < MAX_ERROR_FLAGS && glGetError() != GL_NO_ERROR; i++) {
    }
    // The update is named first, so when both links fail the result speaks of the update while
    // findings hold both.
    if (!build->ctrl_linked)
        return "ctrl_prog did not link";
    if (!build->render_linked)
        return "render_prog did not link";
    if (!captures_right)
        return "the update does not capture the three vec4 streams the next frame reads";
    // Empty means frames can run, not that findings is empty: warnings and the geometry stage's
    // errors may still be there.
    return "";
}
