#include "app/check/check_queries.h"

#include <chrono>

#include "app/frame_watchdog.h"
#include "particles/particle_passes.h"

void StartQueries(FrameQueries* queries)
{
    // Timer queries are core from GL 3.3
    queries->timer = glGetQueryObjectui64v != NULL && (GlAtLeast(3, 3) || HasGlExtension("GL_ARB_timer_query"));
    queries->statistics = HasGlExtension("GL_ARB_pipeline_statistics_query");
    GLuint* names[] = {&queries->update_time, &queries->draw_time,    &queries->primitives, &queries->samples,
                       &queries->clipping_in, &queries->clipping_out, &queries->fragments};
    for (GLuint* name : names)
        glGenQueries(1, name);
}

void EndQueries(FrameQueries* queries)
{
    GLuint names[] = {queries->update_time, queries->draw_time,    queries->primitives, queries->samples,
                      queries->clipping_in, queries->clipping_out, queries->fragments};
    glDeleteQueries((GLsizei)(sizeof(names) / sizeof(names[0])), names);
}

// The draw's counting queries, begun or ended together
static void DrawQueries(const FrameQueries& queries, bool begin)
{
    struct Counted {
        GLenum target;
        GLuint name;
        bool offered;
    } counted[] = {
        {GL_PRIMITIVES_GENERATED, queries.primitives, true},
        {GL_SAMPLES_PASSED, queries.samples, true},
        {GL_CLIPPING_INPUT_PRIMITIVES_ARB, queries.clipping_in, queries.statistics},
        {GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, queries.clipping_out, queries.statistics},
        {GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries.fragments, queries.statistics},
    };
    for (const Counted& query : counted) {
        if (!query.offered)
            continue;
        if (begin)
            glBeginQuery(query.target, query.name);
        else
            glEndQuery(query.target);
    }
}

typedef std::chrono::steady_clock Clock;

static double MsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

static double QueryMs(GLuint query)
{
    if (glGetQueryObjectui64v == NULL)
        return -1;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
    return ns / 1e6;
}

// The frame's figures, once the GL has them
static DrawCounts ReadDrawCounts(const FrameQueries& queries)
{
    DrawCounts counts;
    glGetQueryObjectuiv(queries.primitives, GL_QUERY_RESULT, &counts.primitives);
    glGetQueryObjectuiv(queries.samples, GL_QUERY_RESULT, &counts.samples_passed);
    counts.statistics = queries.statistics;
    if (queries.statistics) {
        glGetQueryObjectuiv(queries.clipping_in, GL_QUERY_RESULT, &counts.clipping_in);
        glGetQueryObjectuiv(queries.clipping_out, GL_QUERY_RESULT, &counts.clipping_out);
        glGetQueryObjectuiv(queries.fragments, GL_QUERY_RESULT, &counts.fragments);
    }
    return counts;
}

// The update waits for its own results, so its time ends as it returns; the
// draw's ends once its counts are in.
QueriedFrame RunQueriedFrame(const SetPrograms& programs, int frame_index, const FrameQueries& queries,
                             const char* update_label, const char* draw_label)
{
    FrameSets sets = SetsOfFrame(frame_index);
    QueriedFrame frame;
    ClearFrame();
    WatchdogDoing(update_label);
    Clock::time_point update_start = Clock::now();
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.update_time);
    RunSimulationPass(programs.update, sets);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    Clock::time_point draw_start = Clock::now();
    frame.update_ms = MsBetween(update_start, draw_start);
    WatchdogDoing(draw_label);
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.draw_time);
    DrawQueries(queries, true);
    RunDrawPass(programs.draw, sets.destination);
    DrawQueries(queries, false);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    frame.counts = ReadDrawCounts(queries);
    frame.draw_ms = MsBetween(draw_start, Clock::now());
    if (queries.timer) {
        frame.update_gpu_ms = QueryMs(queries.update_time);
        frame.draw_gpu_ms = QueryMs(queries.draw_time);
    }
    WatchdogDoing(nullptr);
    return frame;
}
