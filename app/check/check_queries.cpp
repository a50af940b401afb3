#include "app/check/check_queries.h"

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
    long long update_start = GlClockNs();
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.update_time);
    RunSimulationPass(programs.update, sets);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    long long draw_start = GlClockNs();
    frame.update_ms = MsBetween(update_start, draw_start);
    // The draw's own set-up is the draw's
    SayGlWork(GL_WORK_DRAW_PASS, 0);
    WatchdogDoing(draw_label);
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.draw_time);
    BeginDrawCounts(queries.draw);
    RunDrawPass(programs.draw, sets.destination);
    EndDrawCounts(queries.draw);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    frame.counts = ReadDrawCounts(queries.draw);
    frame.draw_ms = MsBetween(draw_start, GlClockNs());
    if (queries.timer) {
        frame.update_gpu_ms = QueryMs(queries.update_time);
        frame.draw_gpu_ms = QueryMs(queries.draw_time);
    }
    WatchdogDoing(nullptr);
    return frame;
}
