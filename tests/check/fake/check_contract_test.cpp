// The contract's rules over the fake: what each way of breaking it gives as the
// reason frames cannot run and as findings, and the GL version needed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl/companion_gl.h"
#include "sets/set_contract.h"
#include "shaders/program_builder.h"
#include "tests/support/fake/fake.h"

namespace {

// Six different non-zero names, because GL numbers programs and shaders from one space and 0 means
// no program. The fake's tables below are keyed by them.
const GLuint CTRL = 1, UPDATE_VS = 2, RENDER = 3, RENDER_VS = 4, RENDER_GS = 5, RENDER_FS = 6;

// Line and column matter here: nextacc stands at 4:10 and nextstate at 5:10, where the capture
// findings must point.
const char UPDATE_TEXT[] = "#version 330\n"
                           "layout(location = 0) in vec4 pos;\n"
                           "out vec4 nextpos;\n"
                           "out vec4 nextacc; // the next acceleration\n"
                           "out vec4 nextstate;\n";
// The text declares loose at 3:9 and beyond at 4:30, but SetUp lists only pos among the program's
// inputs. A declaration GL does not report as an input gives no warning, so the sound set stays
// without findings until a case adds these two.
const char RENDER_VERTEX_TEXT[] = "#version 330\n"
                                  "layout(location = 0) in vec4 pos;\n"
                                  "in vec4 loose;\n"
                                  "layout(location = 3) in vec4 beyond;\n";
const char GEOMETRY_TEXT[] = "#version 330\n"
                             "layout(triangles) in;\n"
                             "layout(points, max_vertices = 1) out;\n";
const char FRAGMENT_TEXT[] = "#version 330\nout vec4 colour;\n";

// A sound set as GL tells it: each program's shaders, captures, inputs and layout
class ContractTest : public testing::Test {
protected:
    // Runs before each test and is also called by hand for each case of a table. The fixture
    // object is then the same one, so build and findings are cleared here instead of relying on a
    // fresh object.
    void SetUp() override
    {
        // Comes before the tables below are filled. It also undoes what an earlier case put in the
        // global fake, such as an entry in unlinked_programs, which nothing else here removes.
        FakeResetWithGlContext();
        build = SetBuild();
        findings.clear();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        programs = {CTRL, RENDER};
        fake.shader_types = {{UPDATE_VS, GL_VERTEX_SHADER},
                             {RENDER_VS, GL_VERTEX_SHADER},
                             {RENDER_GS, GL_GEOMETRY_SHADER},
                             {RENDER_FS, GL_FRAGMENT_SHADER}};
        // Out of GL's stage order, as a driver may list them
        fake.attached_shaders = {{CTRL, {UPDATE_VS}}, {RENDER, {RENDER_FS, RENDER_VS, RENDER_GS}}};
        // Each entry is name, type, array size and location. The order of the three is part of the
        // contract, as one of the broken cases swaps the first two.
        fake.captured[CTRL] = {
            {"nextpos", GL_FLOAT_VEC4, 1, -1}, {"nextacc", GL_FLOAT_VEC4, 1, -1}, {"nextstate", GL_FLOAT_VEC4, 1, -1}};
        // gl_VertexID is a built-in input, for which GL gives location -1. It must not be reported
        // as an input without a layout or outside the streams.
        fake.inputs[CTRL] = {{"pos", GL_FLOAT_VEC4, 1, 0}, {"gl_VertexID", 0x1404, 1, -1}};
        fake.inputs[RENDER] = {{"pos", GL_FLOAT_VEC4, 1, 0}};
        fake.geometry_layouts[RENDER] = {GL_POINTS, GL_POINTS, 1};
        set.dir = "d";
        SetText(FILE_UPDATE_VERTEX, UPDATE_TEXT);
        SetText(FILE_RENDER_VERTEX, RENDER_VERTEX_TEXT);
        SetText(FILE_RENDER_GEOMETRY, GEOMETRY_TEXT);
        SetText(FILE_RENDER_FRAGMENT, FRAGMENT_TEXT);
    }

    void SetText(int file, const char* text) { set.files[file].bytes.assign(text, text + strlen(text) + 1); }

    // Compares findings in their printed form, so a test checks place, severity, wording and order
    // at once.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Finding& finding : findings)
            lines.push_back(FindingLine(finding));
        return lines;
    }

    ShaderSetTexts set;
    SetPrograms programs;
    SetBuild build;
    Findings findings;
};

TEST_F(ContractTest, ASoundSetGivesNoFindingAndItsFactsForTheSummary)
{
    EXPECT_EQ(CheckPrograms(set, programs, &build, &findings), "");
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    EXPECT_TRUE(build.ctrl_linked);
    EXPECT_TRUE(build.render_linked);
    // Each capture is kept as its name and GLSL type, the same form the findings use when they
    // list what was captured.
    EXPECT_EQ(build.captures, (std::vector<std::string>{"nextpos vec4", "nextacc vec4", "nextstate vec4"}));
    EXPECT_TRUE(build.has_geometry);
    EXPECT_EQ(build.geometry_in, "points");
    EXPECT_EQ(build.geometry_out, "points");
    EXPECT_EQ(build.max_vertices, 1);
}

// break_it changes the global fake and so needs no captures, but it has to run after SetUp, which
// would wipe the change. The reason and the findings are separate answers: the triangles case
// expects an error among its lines without a reason that frames cannot run.
struct BrokenCase {
    const char* what;
    std::function<void()> break_it;
    const char* reason;
    std::vector<std::string> lines;
};

TEST_F(ContractTest, EachWayOfBreakingTheContractGivesItsReasonAndFindings)
{
    const char* const NOT_CAPTURED = "the update does not capture the three vec4 streams the next frame reads";
    const BrokenCase cases[] = {
        {"a stream captured as vec3, found on its declaration",
         [] { fake.captured[CTRL][1].type = GL_FLOAT_VEC3; },
         NOT_CAPTURED,
         {"d/tfvs.fx:4:10: error: 'nextacc' is captured as vec3; the update must write vec4 nextacc: the next frame "
          "reads four floats a particle from its buffer"}},
        {"an array capture",
         [] { fake.captured[CTRL][2].size = 2; },
         NOT_CAPTURED,
         {"d/tfvs.fx:5:10: error: 'nextstate' is captured as vec4[2]; the update must write vec4 nextstate: the next "
          "frame reads four floats a particle from its buffer"}},
        {"a stream left out",
         [] { fake.captured[CTRL].pop_back(); },
         NOT_CAPTURED,
         {"d/tfvs.fx: error: the update captures nextpos vec4, nextacc vec4; it must capture exactly nextpos, nextacc "
          "and nextstate, each a vec4"}},
        {"the streams in another order",
         [] { std::swap(fake.captured[CTRL][0], fake.captured[CTRL][1]); },
         NOT_CAPTURED,
         {"d/tfvs.fx: error: the update captures nextacc vec4, nextpos vec4, nextstate vec4; it must capture exactly "
          "nextpos, nextacc and nextstate, each a vec4"}},
        {"inputs where no stream is, or placed by GL",
         [] {
             // The two inputs break different rules. Location 1 does hold a stream, but loose has
             // no layout in the text, so the number is the driver's choice. beyond has its layout,
             // but locations end at 2.
             fake.inputs[RENDER].push_back({"loose", GL_FLOAT_VEC4, 1, 1});
             fake.inputs[RENDER].push_back({"beyond", GL_FLOAT_VEC4, 1, 3});
         },
         "",
         {"d/rendervs.fx:3:9: warning: input 'loose' has no layout(location = ...): GL placed it at location 1, and "
          "another driver may place it elsewhere",
          "d/rendervs.fx:4:30: warning: input 'beyond' is at location 3, where no stream is: the streams are at 0 "
          "(position), 1 (acceleration) and 2 (state)"}},
        {"a geometry stage that takes triangles",
         [] { fake.geometry_layouts[RENDER].input = GL_TRIANGLES; },
         "",
         {"d/rendergs.fx:2: error: the geometry stage takes triangles in, but the draw sends points, so nothing is "
          "drawn: write layout(points) in;"}},
        {"an update that did not link",
         [] {
             // The log's own "error: " must not appear twice in the finding. The log line and the
             // plain statement that the program did not link are two findings, both on tfvs.fx
             // because the program has just that file.
             fake.unlinked_programs.insert(CTRL);
             fake.info_logs[CTRL] = "error: linking with uncompiled/unspecialized shader";
         },
         "ctrl_prog did not link",
         {"d/tfvs.fx: error: ctrl_prog (d/tfvs.fx) link: linking with uncompiled/unspecialized shader",
          "d/tfvs.fx: error: ctrl_prog (d/tfvs.fx) did not link"}},
        {"a draw stage that did not compile and says nothing, its files in stage order",
         [] {
             // No info log is set, so the finding has to supply its own words. The link failure
             // goes on the directory since three files share it, and they are named vertex,
             // geometry, fragment although the fake lists the fragment shader first.
             fake.uncompiled_shaders.insert(RENDER_VS);
             fake.unlinked_programs.insert(RENDER);
         },
         "render_prog did not link",
         {"d/rendervs.fx: error: did not compile, and the driver says no more",
          "d: error: render_prog (d/rendervs.fx, d/rendergs.fx, d/renderfs.fx) did not link"}},
    };
    for (const BrokenCase& broken : cases) {
        // A fresh sound set for each case, so that it carries one break and not those of the cases
        // before it.
        SetUp();
        broken.break_it();
        EXPECT_EQ(CheckPrograms(set, programs, &build, &findings), broken.reason) << broken.what;
        EXPECT_EQ(Lines(), broken.lines) << broken.what;
    }
}

TEST_F(ContractTest, AUniformIsReportedOnItsOwnFilesLineAndColumn)
{
    // The text is appended to the file's own, so its line is the file's line count plus one: the
    // update has 5 lines, and speed lands on 6. The column is that of the name: "uniform float "
    // is 14 characters, which gives 15.
    struct UniformCase {
        GLuint program;
        int file;
        const char* text;
        std::string line;
    };
    // Each declared after the file's own text
    const UniformCase cases[] = {
        {CTRL, FILE_UPDATE_VERTEX, "uniform float speed;\n", "d/tfvs.fx:6:15: warning: uniform 'speed'"},
        {RENDER, FILE_RENDER_VERTEX, "  uniform vec4 tint;\n", "d/rendervs.fx:5:16: warning: uniform 'tint'"},
        {RENDER, FILE_RENDER_GEOMETRY, "uniform mat4 view[2];\n", "d/rendergs.fx:4:14: warning: uniform 'view'"},
        {RENDER, FILE_RENDER_FRAGMENT, "uniform vec3 glow;\n", "d/renderfs.fx:3:14: warning: uniform 'glow'"},
    };
    // Indexed by the FILE_ constants, so the order must be update, render vertex, geometry,
    // fragment.
    const char* const texts[] = {UPDATE_TEXT, RENDER_VERTEX_TEXT, GEOMETRY_TEXT, FRAGMENT_TEXT};
    for (const UniformCase& uniform : cases) {
        SetUp();
        SetText(uniform.file, (texts[uniform.file] + std::string(uniform.text)).c_str());
        // Takes the uniform's name from between the quotes of the expected line: "... uniform
        // 'speed'" gives speed. The name is thus written once less in the table.
        std::string name = uniform.line.substr(uniform.line.find('\'') + 1);
        name = name.substr(0, name.find('\''));
        // GL lists an array uniform by its first element, view[0], while the finding must say
        // 'view' and find that name in the text. The type is vec4 for all four, whatever the text
        // declares, as the expected start does not mention it.
        fake.uniforms[uniform.program] = {{name + (name == "view" ? "[0]" : ""), GL_FLOAT_VEC4, 1, 0}};
        EXPECT_EQ(CheckPrograms(set, programs, &build, &findings), "");
        std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << uniform.line << "; " << lines[0];
        // rfind from position 0 that returns 0 means the line starts with the expected text; the
        // wording after "is never set by zuna" is left open.
        EXPECT_EQ(lines[0].rfind(uniform.line + " is never set by zuna", 0), 0u) << lines[0];
    }
}

TEST_F(ContractTest, TheQueriesLeaveNoErrorForZunasNextBuildLine)
{
    // GL_INVALID_ENUM and GL_INVALID_VALUE
    fake.errors = {0x0500, 0x0501};
    // glGetError hands out one error a call, so two pending errors show that they are read until
    // none is left. An error left behind would turn up at the next call that asks for one.
    CheckPrograms(set, programs, &build, &findings);
    EXPECT_TRUE(fake.errors.empty());
}

TEST_F(ContractTest, AContextBelowGl32OrGlsl330IsAnErrorNamingItsVersionAndRenderer)
{
    struct VersionCase {
        const char* gl;
        const char* glsl;
        std::vector<std::string> lines;
    };
    // 3.2 with 3.30 is the lowest pair that passes. The two strings are judged apart, so a 3.1
    // context with GLSL 1.40 gives two errors. Text after the number, such as a profile or driver
    // name, must not disturb the reading.
    const VersionCase cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", "4.50", {}},
        {"3.2 Mesa", "3.30", {}},
        {"3.1 Mesa",
         "1.40",
         {"d: error: the GL context is version '3.1 Mesa' on 'fake renderer': zuna needs GL 3.2 or later, for its "
          "geometry stage",
          "d: error: the GL context offers GLSL '1.40' on 'fake renderer': zuna's sets need GLSL 3.30 (#version 330)"}},
        {"",
         "",
         {"d: error: the GL context is version '' on 'fake renderer': zuna needs GL 3.2 or later, for its geometry "
          "stage",
          "d: error: the GL context offers GLSL '' on 'fake renderer': zuna's sets need GLSL 3.30 (#version 330)"}},
    };
    for (const VersionCase& version : cases) {
        SetUp();
        // Set after SetUp, whose reset would undo it. The renderer is left at the fake's own
        // answer.
        fake.gl_strings[GL_VERSION] = version.gl;
        fake.gl_strings[GL_SHADING_LANGUAGE_VERSION] = version.glsl;
        CheckGlRequirement("d", &build, &findings);
        EXPECT_EQ(Lines(), version.lines) << version.gl;
        // The version string is kept whole for the summary, even when the context is refused.
        EXPECT_EQ(build.gl_version, version.gl);
        EXPECT_EQ(build.renderer, "fake renderer");
    }
}

} // namespace
