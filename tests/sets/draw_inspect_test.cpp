// The draw's stages stepped into for one particle, on real GL: a vertex stage and
// a geometry stage whose every value is known in closed form (a position through a
// known matrix, a uniform as the link leaves it, the particle's own index as
// gl_VertexID and gl_PrimitiveIDIn), a point emitted and one not, and a stage that
// cannot be instrumented beside one that can.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "gl/companion_gl.h"
#include "particles/particle_passes.h"
#include "sets/findings.h"
#include "sets/particle_inspect.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

namespace {

// Lines numbered as the lines below name them
const char* const VERTEX = R"(#version 330
layout(location = 0) in vec4 pos;
layout(location = 2) in vec4 state;
out float v_visible;
out vec3 v_colour;
uniform float nudge = 0.125;
const mat4 VIEW = mat4(2.0, 0.0, 0.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.5, -0.25, 0.0, 1.0);

void main()
{
    vec4 p = VIEW * vec4(pos.xyz, 1.0);
    gl_Position = p + vec4(nudge);
    v_visible = state.x > 0.5 ? 1.0 : 0.0;
    v_colour = vec3(float(gl_VertexID), state.y, 0.25);
}
)";

const char* const GEOMETRY = R"(#version 330
layout(points) in;
layout(points, max_vertices = 1) out;
in float v_visible[];
in vec3 v_colour[];
out vec3 g_colour;

void main()
{
    if (v_visible[0] > 0.5) {
        gl_Position = gl_in[0].gl_Position * 0.5;
        g_colour = v_colour[0] + vec3(float(gl_PrimitiveIDIn));
        EmitVertex();
        EndPrimitive();
    }
}
)";

const char* const FRAGMENT = R"(#version 330
in vec3 g_colour;
out vec4 colour;

void main()
{
    colour = vec4(g_colour, 1.0);
}
)";

const int PARTICLE = 3;
const int FRAME = 7;

uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class DrawInspectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartRealGl();
        const char* missing = LoadCompanionGlEntryPoints();
        ASSERT_EQ(missing, nullptr) << missing;
        glGenQueries(1, &tf_query);
    }
    static void TearDownTestSuite()
    {
        glDeleteQueries(1, &tf_query);
        tf_query = 0;
    }

    // The draw program as a build makes it, and the particle's state: pos
    // (0.25, 0.5, 0.75, 0), state (shown, 0.5, 0, 0)
    std::vector<DrawStageInspect> Inspect(const char* geometry, bool shown, float x = 0.25f)
    {
        StageText texts[3] = {{GL_VERTEX_SHADER, VERTEX, GL_WORK_OWN},
                              {GL_GEOMETRY_SHADER, GEOMETRY, GL_WORK_OWN},
                              {GL_FRAGMENT_SHADER, FRAGMENT, GL_WORK_OWN}};
        GLuint draw = BuildProgramFromTexts(texts, 3, nullptr, 0, GL_WORK_OWN);
        EXPECT_NE(draw, 0u);
        const uint32_t state[STREAM_COUNT][PARTICLE_WORDS] = {
            {Bits(x), Bits(0.5f), Bits(0.75f), 0},
            // Read by no input: a wrong match shows it
            {Bits(9.0f), Bits(9.0f), Bits(9.0f), Bits(9.0f)},
            {Bits(shown ? 1.0f : 0.0f), Bits(0.5f), 0, 0}};
        DrawCopies copies;
        InstrumentDraw(&copies, "draw/rendervs.fx", VERTEX, "draw/rendergs.fx", geometry);
        std::vector<DrawStageInspect> stages = InspectDraw(&copies, draw, state, PARTICLE, FRAME);
        DeleteDrawCopies(&copies);
        glDeleteProgram(draw);
        return stages;
    }
};

// The stage's lines, its heading's count of records (the copy's own business) as N
std::vector<std::string> Lines(const DrawStageInspect& stage)
{
    std::vector<std::string> lines = DrawStageLines(stage, "inspect");
    std::string count = CountOf(stage.inspect.records_made, "record", "records");
    size_t at = lines.empty() || stage.inspect.records_made == 0 ? std::string::npos : lines[0].find(count);
    if (at != std::string::npos)
        lines[0].replace(at, count.size(), "N records");
    return lines;
}

// p = VIEW * (0.25, 0.5, 0.75, 1) = (1, 1.75, 0.75, 1); the uniform's 0.125 on each
const std::vector<std::string> VERTEX_LINES = {
    "inspect: particle 3 in the draw of frame 7: rendervs.fx, as the driver ran its instrumented copy: N records",
    "draw/rendervs.fx:11:5: vec4 p = VIEW * vec4(pos.xyz, 1.0); -> (1, 1.75, 0.75, 1) (bits 3f800000 3fe00000 3f400000 "
    "3f800000)",
    "draw/rendervs.fx:12:5: gl_Position = p + vec4(nudge); -> (1.125, 1.875, 0.875, 1.125) (bits 3f900000 3ff00000 "
    "3f600000 3f900000)",
    "draw/rendervs.fx:13:5: v_visible = state.x > 0.5 ? 1.0 : 0.0; -> 1 (bits 3f800000)",
    "draw/rendervs.fx:14:5: v_colour = vec3(float(gl_VertexID), state.y, 0.25); -> (3, 0.5, 0.25) (bits 40400000 "
    "3f000000 3e800000)",
    "draw/rendervs.fx:4:11: v_visible -> 1 (bits 3f800000)",
    "draw/rendervs.fx:5:10: v_colour -> (3, 0.5, 0.25) (bits 40400000 3f000000 3e800000)",
    "draw/rendervs.fx:12:5: gl_Position -> (1.125, 1.875, 0.875, 1.125) (bits 3f900000 3ff00000 3f600000 3f900000)",
};

TEST_F(DrawInspectTest, EveryStatementOfBothStagesHasItsValueAndThePointEmittedItsOutputs)
{
    std::vector<DrawStageInspect> stages = Inspect(GEOMETRY, true);
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(Lines(stages[0]), VERTEX_LINES);
    // Half the vertex stage's gl_Position; its colour plus the particle's index as gl_PrimitiveIDIn,
    // from the vertex stage's own gl_VertexID, also the particle's
    const std::vector<std::string> geometry = {
        "inspect: particle 3's point in the draw of frame 7: rendergs.fx, as the driver ran its instrumented copy: N "
        "records; it emitted 1 point",
        "draw/rendergs.fx:10:5: if (v_visible[0] > 0.5) -> true",
        "draw/rendergs.fx:11:9: gl_Position = gl_in[0].gl_Position * 0.5; -> (0.5625, 0.9375, 0.4375, 0.5625) (bits "
        "3f100000 3f700000 3ee00000 3f100000)",
        "draw/rendergs.fx:12:9: g_colour = v_colour[0] + vec3(float(gl_PrimitiveIDIn)); -> (6, 3.5, 3.25) (bits "
        "40c00000 40600000 40500000)",
        "draw/rendergs.fx:13:9: EmitVertex();",
        "draw/rendergs.fx:6:10: g_colour -> (6, 3.5, 3.25) (bits 40c00000 40600000 40500000)",
        "draw/rendergs.fx:11:9: gl_Position -> (0.5625, 0.9375, 0.4375, 0.5625) (bits 3f100000 3f700000 3ee00000 "
        "3f100000)",
        "draw/rendergs.fx:14:9: EndPrimitive();",
    };
    EXPECT_EQ(Lines(stages[1]), geometry);
    EXPECT_EQ(stages[1].inspect.emitted, 1);
}

TEST_F(DrawInspectTest, APointNotShownEmitsNothingAndItsBranchIsNotShown)
{
    std::vector<DrawStageInspect> stages = Inspect(GEOMETRY, false);
    ASSERT_EQ(stages.size(), 2u);
    const std::vector<std::string> geometry = {
        "inspect: particle 3's point in the draw of frame 7: rendergs.fx, as the driver ran its instrumented copy: N "
        "records; it emitted nothing",
        "draw/rendergs.fx:10:5: if (v_visible[0] > 0.5) -> false",
    };
    EXPECT_EQ(Lines(stages[1]), geometry);
    EXPECT_EQ(stages[1].inspect.emitted, 0);
}

// A NaN the draw reads is named where it is first met, as a note: not a finding of its own
TEST_F(DrawInspectTest, ANaNInTheStateIsNotedWhereTheDrawFirstMeetsIt)
{
    std::vector<DrawStageInspect> stages = Inspect(GEOMETRY, true, NAN);
    ASSERT_EQ(stages.size(), 2u);
    std::vector<std::string> lines = Lines(stages[0]);
    ASSERT_FALSE(lines.empty());
    const std::string& note = lines.back();
    EXPECT_EQ(note.rfind("draw/rendervs.fx:11:", 0), 0u) << note;
    EXPECT_NE(note.find(": note: pos"), std::string::npos) << note;
    EXPECT_NE(note.find(" is NaN in x: (nan, 0.5, 0.75) for particle 3 in frame 7"), std::string::npos) << note;
    for (const DrawStageInspect& stage : stages)
        for (const std::string& line : Lines(stage))
            EXPECT_EQ(line.find(": error: "), std::string::npos) << line;
}

// A stage the inspector cannot follow says why on one line, and the other still shows
TEST_F(DrawInspectTest, AStageThatCannotBeInstrumentedSaysWhyAndTheOtherStillShows)
{
    std::string own_name = GEOMETRY;
    own_name.replace(own_name.find("out vec3 g_colour;"), 18, "out vec3 g_colour;\nfloat zuna_mine = 1.0;");
    std::vector<DrawStageInspect> stages = Inspect(own_name.c_str(), true);
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(Lines(stages[0]), VERTEX_LINES);
    EXPECT_EQ(Lines(stages[1]),
              (std::vector<std::string>{"inspect: particle 3's point in the draw of frame 7: rendergs.fx not run: "
                                        "draw/rendergs.fx: names starting with zuna_ are the inspector's own"}));
}

}  // namespace
