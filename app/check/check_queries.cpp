#include "app/check/check_queries.h"

#include <chrono>

#include "app/cpu_clock.h"
#include "app/frame_watchdog.h"
#include "particles/particle_passes.h"

void StartQueries(FrameQueries* queries)
{
    // Timer queries are core from GL 3.3
    queries->timer = glGetQueryObjectui64v != NULL && (GlAtLeast(3, 3) || HasGlExtension("GL_ARB_timer_query"));
    DrawQueries* draw = &queries->draw;
    draw->statistics = HasGlExtension("GL_ARB_pipeline_statistics_query");
    GLuint* names[] = {&queries->update_time, &queries->draw_time,  &draw->primitives, &draw->samples,
                       &draw->clipping_in,    &draw->clipping_out, &draw->fragments};
    for (GLuint* name : names)
        glGenQueries(1, name);
}

void EndQueries(FrameQueries* queries)
{
    const DrawQueries& draw = queries->draw;
    GLuint names[] = {queries->update_time, queries->draw_time,  draw.primitives, draw.samples,
                      draw.clipping_in,     draw.clipping_out, draw.fragments};
    glDeleteQueries((GLsizei)(sizeof(names) / sizeof(names[0])), names);
}

typedef std::chrono::steady_clock Clock;

static double MsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Between two readings of the processor time; negative where either is missing
static double CpuMsBetween(double start_ms, double end_ms)
{
    return start_ms >= 0 && end_ms >= start_ms ? end_ms - start_ms : -1;
}

static double QueryMs(GLuint query)
{
    if (glGetQueryObjectui64v == NULL)
        return -1;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
    return ns / 1e6;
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
    double update_cpu_start = ProcessCpuMs();
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.update_time);
    RunSimulationPass(programs.update, sets);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    Clock::time_point draw_start = Clock::now();
    double draw_cpu_start = ProcessCpuMs();
    frame.update_ms = MsBetween(update_start, draw_start);
    frame.update_cpu_ms = CpuMsBetween(update_cpu_start, draw_cpu_start);
    WatchdogDoing(draw_label);
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.draw_time);
    BeginDrawCounts(queries.draw);
    RunDrawPass(programs.draw, sets.destination);
    EndDrawCounts(queries.draw);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    frame.counts = ReadDrawCounts(queries.draw);
    frame.draw_ms = MsBetween(draw_start, Clock::now());
    frame.draw_cpu_ms = CpuMsBetween(draw_cpu_start, ProcessCpuMs());
    if (queries.timer) {
        frame.update_gpu_ms = QueryMs(queries.update_time);
        frame.draw_gpu_ms = QueryMs(queries.draw_time);
    }
    WatchdogDoing(nullptr);
    return frame;
}
