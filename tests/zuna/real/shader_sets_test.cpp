// The shipped shader set in data/ and every gallery set in examples/: each builds
// without a word on Mesa, and its motion stays finite, bounded and alive over
// 100,000 steps.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "shaders/shader_source.h"
#include "tests/support/real_gl.h"

namespace {

// What each set promises about its particles, and what its picture must show.
// Every set keeps the shipped set's layout: pos.w a speed, state = (age, lifetime,
// brightness, clock), the clock shared and wrapped into [2, 3).
struct ShaderSet {
    const char* name;
    // Relative to data/, where the real-GL tests run
    const char* directory;
    float position_bound;
    float low[3];
    float high[3];
    float speed_bound;
    float longest_life;
    int clock_period_steps;
    // Root mean square of |pos.xyz|: neither collapsed nor pushed out
    double rms_low;
    double rms_high;
    // Root mean square distance from the mean position: not squeezed into a spot
    double spread_low;
    // Lit pixels over area / lit_divisor, moving ones over area / moving_divisor
    long lit_divisor;
    size_t colours;
    long moving_divisor;
};

// A failing row is named in gtest's message, not dumped as bytes.
void PrintTo(const ShaderSet& set, std::ostream* os)
{
    *os << set.name;
}

// The first row is the shipped set; the rest are the gallery.
// clang-format off
const ShaderSet SHADER_SETS[] = {
    // tfvs.fx keeps every star on an ellipse inside the disc edge R_MAX = 1.5, at most
    // Z_DISC + Z_BULGE = 0.26 off the plane: |pos.xyz| <= sqrt(1.5^2 + 0.26^2) = 1.522.
    // Orbital plus vertical speed peaks near 1.25. The clock goes once round [2, 3)
    // in 120 s of 60 steps.
    {"data", ".", 1.53f, {-1.53f, -1.53f, -0.27f}, {1.53f, 1.53f, 0.27f},
     2.0f, 15.0f, 7200, 0.3, 1.2, 0.3, 5, 5000, 10},
    // Drops stay inside the rim R_RIM = 1.5 and below the middle jet's highest arc,
    // (2.7 * 1.12 + 0.07)^2 / (2 * 2.6) + 0.08 = 1.92; launched at up to 3.11, at most
    // 3.18 at the floor, less after a splash. Lives of 3 to 6 s, clock round in 60 s.
    // The fountain stands in the lower middle of the screen: a sixth of it lit.
    {"fountain", "../examples/fountain", 2.46f, {-1.501f, 0.0f, -1.501f}, {1.501f, 1.95f, 1.501f},
     3.25f, 6.0f, 3600, 0.6, 1.4, 0.4, 6, 5000, 10},
    // The sheet wraps at |x| = 16 / 9 and |y| = 1; the six waves add up to at most
    // 1.65 units a second. Lives of 5 to 15 s, clock round in 90 s.
    {"ink", "../examples/ink", 2.04f, {-1.7778f, -1.0f, 0.0f}, {1.7778f, 1.0f, 0.0f},
     1.7f, 15.0f, 5400, 0.7, 1.5, 0.7, 5, 5000, 10},
    // A particle past R_LOST = 2.0 is born again, so none ends a step past 2.0 plus one
    // step at top speed; Lorenz's wings reach about 1.7 from the middle and move at
    // up to about 10 units a second. Lives of 4 to 14 s, clock round in 60 s.
    {"attractor", "../examples/attractor", 2.2f, {-2.2f, -2.2f, -2.2f}, {2.2f, 2.2f, 2.2f},
     12.0f, 14.0f, 3600, 0.4, 1.1, 0.4, 7, 5000, 10},
    // Bursts lie within |x| <= 1.3, 0.05 <= y <= 0.6, |z| <= 0.3; a star reaches at most
    // 0.75 * 1.5 / 1.8 = 0.63 from its burst, a willow sags 0.9 / 1.8 * 3.15 = 1.58 at
    // most, scatter adds 0.005, rockets start at y = -1.05. Rockets rise at up to
    // 2 * 1.72 / 0.9 = 3.82, stars move at most 1.79. Lives up to 1.3 + 3.15 s, clock
    // round in 120 s. The sky is mostly dark: a thirteenth of the screen lit is plenty.
    {"fireworks", "../examples/fireworks", 2.92f, {-1.94f, -1.97f, -0.94f}, {1.94f, 1.24f, 0.94f},
     3.85f, 4.45f, 7200, 0.4, 1.5, 0.4, 13, 5000, 12},
};
// clang-format on

const float STEP_SECONDS = 1.0f / 60.0f;

const int LONG_RUN_STEPS = 100000;
// Every 128th seeded particle: 8,192 of them carry the long run.
const int SAMPLE_STRIDE = 128;
const int SAMPLE_COUNT = PARTICLE_COUNT / SAMPLE_STRIDE;
const int CHECK_EVERY = 100;
// Renewal is judged over windows longer than the longest life.
const int RENEWAL_WINDOW = 1000;
const int FULL_RUN_STEPS = 300;

struct ShaderFile {
    const char* name;
    GLenum stage;
};

const ShaderFile SHADER_FILES[] = {
    {"tfvs.fx", GL_VERTEX_SHADER},
    {"rendervs.fx", GL_VERTEX_SHADER},
    {"rendergs.fx", GL_GEOMETRY_SHADER},
    {"renderfs.fx", GL_FRAGMENT_SHADER},
};

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<GLchar> log(length + 1, 0);
    glGetShaderInfoLog(shader, length, NULL, log.data());
    return std::string(log.data());
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<GLchar> log(length + 1, 0);
    glGetProgramInfoLog(program, length, NULL, log.data());
    return std::string(log.data());
}

// What one read-back of a set shows; every count is of particles.
struct Soundness {
    long not_finite = 0;
    long out_of_bound = 0;
    long bad_speed = 0;
    long bad_age = 0;
    long clock_off = 0;
    float clock = 0.0f;
    double rms_radius = 0.0;
    double spread = 0.0;
};

Soundness CheckSet(const ShaderSet& set, const std::vector<float>& pos, const std::vector<float>& acc,
                   const std::vector<float>& state, int count)
{
    Soundness result;
    result.clock = state[3];
    double radius_sum = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; i++) {
        const float* p = &pos[(size_t)i * 4];
        const float* a = &acc[(size_t)i * 4];
        const float* s = &state[(size_t)i * 4];
        bool finite = true;
        for (int k = 0; k < 4; k++)
            finite = finite && isfinite(p[k]) && isfinite(a[k]) && isfinite(s[k]);
        if (!finite) {
            result.not_finite++;
            continue;
        }
        double radius = sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
        radius_sum += radius * radius;
        bool outside = radius > set.position_bound;
        for (int k = 0; k < 3; k++) {
            outside = outside || p[k] < set.low[k] || p[k] > set.high[k];
            sum[k] += p[k];
        }
        result.out_of_bound += outside;
        result.bad_speed += !(p[3] >= 0.0f && p[3] <= set.speed_bound);
        // Age within its life, life never past the longest: no clock runs away
        result.bad_age += !(s[0] >= 0.0f && s[0] <= s[1] + STEP_SECONDS && s[1] <= set.longest_life);
        // One shared clock, wrapped into [2, 3)
        result.clock_off += !(s[3] >= 2.0f && s[3] < 3.0f) || s[3] != result.clock;
    }
    result.rms_radius = sqrt(radius_sum / count);
    // Mean square distance from the mean is the mean square radius less the mean's square
    long finite = count - result.not_finite;
    if (finite > 0) {
        double mean_square = 0.0;
        for (int k = 0; k < 3; k++)
            mean_square += (sum[k] / finite) * (sum[k] / finite);
        result.spread = sqrt(fmax(radius_sum / finite - mean_square, 0.0));
    }
    return result;
}

void ExpectSound(const ShaderSet& set, const Soundness& soundness, int step)
{
    EXPECT_EQ(soundness.not_finite, 0) << "step " << step;
    EXPECT_EQ(soundness.out_of_bound, 0) << "step " << step;
    EXPECT_EQ(soundness.bad_speed, 0) << "step " << step;
    EXPECT_EQ(soundness.bad_age, 0) << "step " << step;
    EXPECT_EQ(soundness.clock_off, 0) << "step " << step;
    // Neither collapsed to the centre nor pushed out to the rim, nor squeezed into one spot
    EXPECT_GT(soundness.rms_radius, set.rms_low) << "step " << step;
    EXPECT_LT(soundness.rms_radius, set.rms_high) << "step " << step;
    EXPECT_GT(soundness.spread, set.spread_low) << "step " << step;
}

// How far the clock went from one read-back to the next, across the wrap.
float ClockAdvance(float before, float after)
{
    float advance = after - before;
    return advance < 0.0f ? advance + 1.0f : advance;
}

// Particles whose life and brightness both changed were born again in between.
long CountReborn(const std::vector<float>& before, const std::vector<float>& after, int count)
{
    long reborn = 0;
    for (int i = 0; i < count; i++)
        reborn += before[(size_t)i * 4 + 1] != after[(size_t)i * 4 + 1] &&
                  before[(size_t)i * 4 + 2] != after[(size_t)i * 4 + 2];
    return reborn;
}

// Each test runs in its set's directory, where the program builder reads the four files.
struct ShaderSetTest : testing::TestWithParam<ShaderSet> {
    void SetUp() override
    {
        home = std::filesystem::current_path();
        std::error_code error;
        std::filesystem::current_path(GetParam().directory, error);
        ASSERT_FALSE(error) << GetParam().directory << ": " << error.message();
        SeedRealRun();
        build_output = BuildPrograms();
    }

    void TearDown() override
    {
        EndRealRun();
        std::filesystem::current_path(home);
    }

    std::filesystem::path home;
    std::string build_output;
};

TEST_P(ShaderSetTest, EveryStageCompilesAndLinksWithEmptyLogs)
{
    for (const ShaderFile& file : SHADER_FILES) {
        ShaderText text = ReadShaderFile(file.name);
        ASSERT_NE(text.Text(), nullptr) << file.name;
        const char* source = text.Text();
        GLuint shader = glCreateShader(file.stage);
        glShaderSource(shader, 1, &source, NULL);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE) << file.name;
        EXPECT_EQ(ShaderLog(shader), "") << file.name;
        glDeleteShader(shader);
    }

    // The builder prints a stage's log under [name=...] and a link log under its own tag
    EXPECT_EQ(build_output.find("[name="), std::string::npos) << build_output;
    EXPECT_EQ(build_output.find("[glGetProgramInfoLog]"), std::string::npos) << build_output;
    // The builder reads glGetError itself while building, so its errors show only in what it printed
    const std::string error_tag = "glGetError=";
    for (size_t at = build_output.find(error_tag); at != std::string::npos; at = build_output.find(error_tag, at + 1))
        EXPECT_EQ(build_output.substr(at + error_tag.size(), 8), "00000000") << build_output;
    for (GLuint program : {ctrl_prog, render_prog}) {
        ASSERT_NE(program, 0u);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << "program " << program;
        EXPECT_EQ(ProgramLog(program), "") << "program " << program;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Each particle evolves on its own, so a sample of the seed carries the long run.
TEST_P(ShaderSetTest, SampleStaysSoundForHundredThousandSteps)
{
    const ShaderSet& set = GetParam();
    GLuint sample_buffers[SET_COUNT][STREAM_COUNT];
    for (int buffer_set = 0; buffer_set < SET_COUNT; buffer_set++) {
        glGenBuffers(STREAM_COUNT, sample_buffers[buffer_set]);
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            std::vector<float> seeded = ReadBuffer(particle_buffers[buffer_set][stream], SEED_FLOATS);
            std::vector<float> sample((size_t)SAMPLE_COUNT * 4);
            for (int i = 0; i < SAMPLE_COUNT; i++)
                memcpy(&sample[(size_t)i * 4], &seeded[(size_t)i * SAMPLE_STRIDE * 4], 16);
            glBindBuffer(GL_ARRAY_BUFFER, sample_buffers[buffer_set][stream]);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)sample.size() * 4, sample.data(), GL_STREAM_DRAW);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    std::vector<float> previous_state;
    std::vector<float> window_state;
    int last_step = 0;
    glUseProgram(ctrl_prog);
    glEnable(GL_RASTERIZER_DISCARD);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glEnableVertexAttribArray(stream);
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    for (int step = 1; step <= LONG_RUN_STEPS; step++) {
        int source = (step - 1) % 2;
        int destination = step % 2;
        bool check = step % CHECK_EVERY == 0 || step == 1;
        for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
            glBindBuffer(GL_ARRAY_BUFFER, sample_buffers[source][stream]);
            glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, sample_buffers[destination][stream]);
        }
        if (check)
            glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, tf_query);
        glBeginTransformFeedback(GL_POINTS);
        glDrawArrays(GL_POINTS, 0, SAMPLE_COUNT);
        glEndTransformFeedback();
        if (!check)
            continue;
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);

        GLuint written = 0;
        glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &written);
        EXPECT_EQ(written, (GLuint)SAMPLE_COUNT) << "step " << step;
        std::vector<float> pos = ReadBuffer(sample_buffers[destination][STREAM_POS], SAMPLE_COUNT * 4);
        std::vector<float> acc = ReadBuffer(sample_buffers[destination][STREAM_ACC], SAMPLE_COUNT * 4);
        std::vector<float> state = ReadBuffer(sample_buffers[destination][STREAM_STATE], SAMPLE_COUNT * 4);
        last_step = step;
        ExpectSound(set, CheckSet(set, pos, acc, state, SAMPLE_COUNT), step);

        // The clock keeps its pace through every wrap: no lost precision, no stall
        if (step > CHECK_EVERY) {
            float advance = ClockAdvance(previous_state[3], state[3]);
            float expected = (float)CHECK_EVERY / set.clock_period_steps;
            EXPECT_NEAR(advance, expected, expected * 0.01f) << "step " << step;
        }
        if (step != 1)
            previous_state = state;
        if (step % RENEWAL_WINDOW == 0) {
            if (!window_state.empty()) {
                EXPECT_GT(CountReborn(window_state, state, SAMPLE_COUNT), SAMPLE_COUNT / 2) << "step " << step;
            }
            window_state = state;
        }
        // One failing read-back tells enough; thousands more would bury it
        if (HasFailure())
            break;
    }
    // For the record only: wall time depends on the machine and is never asserted
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    printf("[ %s ] %d steps of %d particles in %.1f s\n", set.name, last_step, SAMPLE_COUNT, seconds);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, 0);
        glDisableVertexAttribArray(stream);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);
    EXPECT_EQ(last_step, LONG_RUN_STEPS);

    for (int buffer_set = 0; buffer_set < SET_COUNT; buffer_set++)
        glDeleteBuffers(STREAM_COUNT, sample_buffers[buffer_set]);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

long CountChanged(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    long changed = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        changed += memcmp(&a[i], &b[i], 3) != 0;
    return changed;
}

std::vector<unsigned char> ReadFrame()
{
    std::vector<unsigned char> pixels((size_t)window_width * window_height * 4);
    glReadPixels(0, 0, window_width, window_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// All 1,048,576 particles through the system's own pass, then two frames drawn.
TEST_P(ShaderSetTest, AllParticlesStaySoundAndDrawALivelyPicture)
{
    const ShaderSet& set = GetParam();
    for (int step = 1; step <= FULL_RUN_STEPS; step++) {
        RunSimulationPass(ctrl_prog, SetsOfFrame(step));
        if (step != 1 && step != FULL_RUN_STEPS / 2 && step != FULL_RUN_STEPS)
            continue;
        GLuint written = 0;
        glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &written);
        EXPECT_EQ(written, (GLuint)PARTICLE_COUNT) << "step " << step;
        int buffer_set = step % 2;
        std::vector<float> pos = ReadBuffer(particle_buffers[buffer_set][STREAM_POS], SEED_FLOATS);
        std::vector<float> acc = ReadBuffer(particle_buffers[buffer_set][STREAM_ACC], SEED_FLOATS);
        std::vector<float> state = ReadBuffer(particle_buffers[buffer_set][STREAM_STATE], SEED_FLOATS);
        ExpectSound(set, CheckSet(set, pos, acc, state, PARTICLE_COUNT), step);
    }

    // Frame FULL_RUN_STEPS + 1 updates and draws; so does the one after it
    RenderFrame(FULL_RUN_STEPS + 1);
    std::vector<unsigned char> first = ReadFrame();
    RenderFrame(FULL_RUN_STEPS + 2);
    std::vector<unsigned char> second = ReadFrame();

    long area = (long)window_width * window_height;
    long lit = 0;
    std::set<unsigned> colours;
    for (size_t i = 0; i < first.size(); i += 4) {
        unsigned colour = first[i] | first[i + 1] << 8 | first[i + 2] << 16;
        lit += colour != 0;
        colours.insert(colour);
    }
    // Much of the screen lit (a fifth for the shipped set), in many colours, and much of it moving each frame
    EXPECT_GT(lit, area / set.lit_divisor);
    EXPECT_GT(colours.size(), set.colours);
    EXPECT_GT(CountChanged(first, second), area / set.moving_divisor);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

std::string SetName(const testing::TestParamInfo<ShaderSet>& info)
{
    return info.param.name;
}

// gtest_filter picks the gallery apart from the shipped set: Shipped/* or Gallery/*/name.
INSTANTIATE_TEST_SUITE_P(Shipped, ShaderSetTest, testing::Values(SHADER_SETS[0]), SetName);
INSTANTIATE_TEST_SUITE_P(Gallery, ShaderSetTest, testing::ValuesIn(SHADER_SETS + 1, std::end(SHADER_SETS)), SetName);

// A set added under examples/ without a row here would go untested.
TEST(ShaderSetTableTest, EveryGallerySetHasARowAndEveryRowItsFourFiles)
{
    std::set<std::string> rows;
    for (const ShaderSet& set : SHADER_SETS) {
        rows.insert(std::filesystem::path(set.directory).lexically_normal().string());
        for (const ShaderFile& file : SHADER_FILES)
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(set.directory) / file.name))
                << set.name << " " << file.name;
    }
    int gallery = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("../examples")) {
        if (!entry.is_directory())
            continue;
        gallery++;
        EXPECT_EQ(rows.count(entry.path().lexically_normal().string()), 1u) << entry.path();
    }
    EXPECT_EQ(gallery + 1, (int)std::size(SHADER_SETS));
}

} // namespace
