/*
 * Runs one frame's update and draw passes and measures each on the wall clock, in processor time
 * and, where the GL has timer queries, on the GPU. StartQueries makes the query objects,
 * RunQueriedFrame uses them for each frame and EndQueries deletes them, so they must be called in
 * that order. The GPU times are read last, after both passes' other times are taken, so that
 * waiting for them is counted in neither.
 */
#include "app/check/check_queries.h"

#include "app/cpu_clock.h"
#include "app/frame_watchdog.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"

void StartQueries(FrameQueries* queries)
{
    queries->timer = GlCanTimePasses();
    glGenQueries(1, &queries->update_time);
    glGenQueries(1, &queries->draw_time);
    StartDrawQueries(&queries->draw);
}

void EndQueries(FrameQueries* queries)
{
    GLuint times[] = {queries->update_time, queries->draw_time};
    glDeleteQueries(2, times);
    EndDrawQueries(queries->draw);
}

static double MsBetween(long long start_ns, long long end_ns)
{
    return (end_ns - start_ns) / 1e6;
}

// Between two readings of the processor time; negative where either is missing
static double CpuMsBetween(double start_ms, double end_ms)
{
    return start_ms >= 0 && end_ms >= start_ms ? end_ms - start_ms : -1;
}

static double QueryMs(GLuint query)
{
    // The entry point is a pointer that stays null where the GL does not offer it; -1 then stands
    // for not measured.
    if (glGetQueryObjectui64v == NULL)
        return -1;
    GLuint64 ns = 0;
    // Asking for GL_QUERY_RESULT waits until the GPU has finished the timed work.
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
    long long update_start = GlClockNs();
    double update_cpu_start = ProcessCpuMs();
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.update_time);
    RunSimulationPass(programs.update, sets);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    // One reading ends the update and starts the draw, so no time falls between the two.
    long long draw_start = GlClockNs();
    double draw_cpu_start = ProcessCpuMs();
    frame.update_ms = MsBetween(update_start, draw_start);
    frame.update_cpu_ms = CpuMsBetween(update_cpu_start, draw_cpu_start);
    // The draw's own set-up is the draw's
    SayGlWork(GL_WORK_DRAW_PASS, 0);
    WatchdogDoing(draw_label);
    // Only one GL_TIME_ELAPSED query can be active at a time, so the update's has to be ended
    // before this one begins.
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.draw_time);
    BeginDrawCounts(queries.draw);
    RunDrawPass(programs.draw, sets.destination);
    EndDrawCounts(queries.draw);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    frame.counts = ReadDrawCounts(queries.draw);
    frame.draw_ms = MsBetween(draw_start, GlClockNs());
    frame.draw_cpu_ms = CpuMsBetween(draw_cpu_start, ProcessCpuMs());
    if (queries.timer) {
        frame.update_gpu_ms = QueryMs(queries.update_time);
        frame.draw_gpu_ms = QueryMs(queries.draw_time);
    }
    WatchdogDoing(nullptr);
    return frame;
}
