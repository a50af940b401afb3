#include "app/live/live_frame.h"

#include <stdio.h>

#include "app/cpu_clock.h"
#include "app/frame_watchdog.h"
#include "app/live/live_costs.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_history.h"
#include "app/live/live_passes.h"
#include "app/live/live_trace.h"
#include "gl/back_buffer.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "sets/set_reading.h"

void StartFrameTiming(FrameTiming* timing)
{
    timing->gpu_timing = GlCanTimePasses();
    glGenQueries(QUERY_RING, timing->update_queries);
    glGenQueries(QUERY_RING, timing->draw_queries);
    glGenQueries(1, &timing->primitives_query);
    timing->title_sums.since = GlClockSeconds();
}

void EndFrameTiming(FrameTiming* timing)
{
    glDeleteQueries(QUERY_RING, timing->update_queries);
    glDeleteQueries(QUERY_RING, timing->draw_queries);
    glDeleteQueries(1, &timing->primitives_query);
}

// The process's processor time since cpu_started (ms); negative where not measured
static double CpuMsSince(double cpu_started)
{
    double now = ProcessCpuMs();
    return cpu_started >= 0 && now >= cpu_started ? now - cpu_started : -1;
}

// A pass that ran from started to now, less the time the process was stopped
static void AddWallTime(FrameTiming* timing, bool update, double started)
{
    double* span = update ? timing->update_span : timing->draw_span;
    span[0] = started;
    span[1] = GlClockSeconds();
    double seconds = PassWallSeconds(span);
    (update ? timing->update_wall_seconds : timing->draw_wall_seconds) = seconds;
    for (PassSums* sums : {&timing->title_sums, &timing->summary_sums}) {
        if (update) {
            sums->update_wall_ms += seconds * 1e3;
            sums->wall_updates++;
        } else {
            sums->draw_wall_ms += seconds * 1e3;
            sums->wall_draws++;
        }
    }
}

// Takes the GPU's time from CollectQuery, or without timer queries the plain wall time from
// RunLiveFrame.
static void AddTime(FrameTiming* timing, bool update, double ms)
{
    for (PassSums* sums : {&timing->title_sums, &timing->summary_sums}) {
        if (update) {
            sums->update_ms += ms;
            sums->updates++;
        } else {
            sums->draw_ms += ms;
            sums->draws++;
        }
    }
}

// Takes each result that is in; a query still running is left for a later frame
static void CollectQuery(FrameTiming* timing, GLuint query, bool* pending, bool update)
{
    // A slot whose query was not begun since its last result has nothing to ask for.
    if (!*pending)
        return;
    GLuint available = GL_FALSE;
    // Asking whether the result is there does not wait; asking for the result itself too early
    // would stall until the GPU is done.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available != GL_TRUE)
        return;
    uint64_t nanoseconds = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    *pending = false;
    // Nanoseconds to milliseconds: 51,800,000 becomes 51.8.
    AddTime(timing, update, nanoseconds / 1e6);
}

void RunLiveFrame(GlWindow* gl_window, LiveSession* session, bool update, std::vector<unsigned char>* picture,
                  bool count_primitives, unsigned* primitives, FrameFindings* found)
{
    FrameTiming* timing = &session->timing;
    if (timing->gpu_timing) {
        for (int slot = 0; slot < QUERY_RING; slot++) {
            CollectQuery(timing, timing->update_queries[slot], &timing->update_pending[slot], true);
            CollectQuery(timing, timing->draw_queries[slot], &timing->draw_pending[slot], false);
        }
    }
    int slot = timing->ring_slot;
    timing->ring_slot = (timing->ring_slot + 1) % QUERY_RING;

    // Paused after a jump, the frame drawn is the one jumped to, not the last update's,
    // and drawn by the build that made it
    int drawn_build = update ? session->builds.good.number : HistoryShownBuild(session)->number;
    // The frame's clear is its first pass's
    if (update)
        SayGlFrame(session->frames_run + 1, GL_WORK_UPDATE_PASS, session->builds.good.number);
    else
        SayGlFrame(session->frames_run, GL_WORK_DRAW_PASS, drawn_build);
    ClearFrame();
    // The set the last update wrote, as in zuna's frame
    FrameSets sets = SetsOfFrame(session->frame_index);
    int drawn_set = sets.source;
    timing->update_wall_seconds = 0;
    // Only what the good build's programs draw of its own updates tells of it
    bool pictured = update && DiagnosisPictured(*session) && HistoryShownBuild(session) == &session->builds.good;
    LiveFrameCost cost;
    if (update) {
        WatchdogDoing(UpdateDoing());
        double started = GlClockSeconds();
        double cpu_started = ProcessCpuMs();
        if (timing->gpu_timing)
            glBeginQuery(GL_TIME_ELAPSED, timing->update_queries[slot]);
        RunSimulationPass(session->builds.good.programs.update, sets);
        // The pass's own work: the history's copy of the state after it is none of the set's
        cost.update_cpu_ms = CpuMsSince(cpu_started);
        if (timing->gpu_timing) {
            glEndQuery(GL_TIME_ELAPSED);
            timing->update_pending[slot] = true;
        } else {
            AddTime(timing, true, (GlClockSeconds() - started) * 1e3);
        }
        drawn_set = sets.destination;
        session->frame_index = NextFrameIndex(session->frame_index);
        session->frames_run++;
        HistoryFrameMade(session);
        AddWallTime(timing, true, started);
        cost.update_wall_ms = timing->update_wall_seconds * 1e3;
    }

    // Drawn by the build of the frame shown, as the cross is placed; the cross's
    // program is made before the draw, so no compile is the draw's time
    LiveBuild* shown = HistoryShownBuild(session);
    if (session->trace.particle != NO_PARTICLE)
        PreparePlace(&session->trace, shown);
    SayGlFrame(session->frames_run, GL_WORK_DRAW_PASS, drawn_build);
    WatchdogDoing(DrawDoing());
    double started = GlClockSeconds();
    double cpu_started = ProcessCpuMs();
    if (timing->gpu_timing)
        glBeginQuery(GL_TIME_ELAPSED, timing->draw_queries[slot]);
    // A pictured frame's counts give the summary its primitives too
    bool own_count = count_primitives && !pictured;
    if (own_count)
        glBeginQuery(GL_PRIMITIVES_GENERATED, timing->primitives_query);
    if (pictured)
        BeginDrawCounts(session->diagnoses.queries);
    RunDrawPass(shown->programs.draw, drawn_set);
    if (pictured)
        EndDrawCounts(session->diagnoses.queries);
    if (own_count)
        glEndQuery(GL_PRIMITIVES_GENERATED);
    if (timing->gpu_timing) {
        glEndQuery(GL_TIME_ELAPSED);
        timing->draw_pending[slot] = true;
    }
    // After presenting, the back buffer's content is undefined
    if (picture != NULL) {
        picture->resize(BACK_BUFFER_RGB_BYTES);
        ReadBackBufferRgb(picture->data());
    }
    if (pictured)
        ReadDiagnosisPicture(session);
    // After the picture is read: the mark is the window's, never a picture's
    MarkParticle(&session->trace, *shown, drawn_set);
    gl_window->Present();
    if (!timing->gpu_timing)
        AddTime(timing, false, (GlClockSeconds() - started) * 1e3);
    AddWallTime(timing, false, started);
    cost.draw_wall_ms = timing->draw_wall_seconds * 1e3;
    cost.draw_cpu_ms = CpuMsSince(cpu_started);
    if (pictured)
        DrawDiagnosisWritten(session, drawn_set);
    WatchdogDoing(NULL);
    if (update)
        DiagnoseFrame(session, drawn_set, pictured, count_primitives, found);
    // Only the good build's programs on their own updates tell of its cost
    if (update && shown == &session->builds.good)
        WeighLiveFrame(session, cost, found);
    if (own_count) {
        // Read after the swap, which has waited for the draw
        GLuint count = 0;
        glGetQueryObjectuiv(timing->primitives_query, GL_QUERY_RESULT, &count);
        *primitives = count;
    } else if (count_primitives) {
        *primitives = session->diagnoses.seen.last_draw.primitives;
    }
    timing->title_sums.frames++;
    timing->summary_sums.frames++;
}

void PickInFrameShown(LiveSession* session, int x, int y)
{
    PickParticle(&session->trace, HistoryShownBuild(session), x, y, session->frames_run,
                 SetsOfFrame(session->frames_run).destination);
}

bool RestartFromSeed(LiveSession* session)
{
    // The old buffers go first, so on false the former state is gone and the frame counters are
    // left as they were.
    DeleteParticleBuffers();
    if (!SeedParticleBuffers())
        return false;
    // The seed is in set 0, which frame 1 reads; frames_run stays one behind frame_index.
    session->frame_index = 1;
    session->frames_run = 0;
    // What the build makes from the seed is told again, though told before
    StartDiagnoses(session, false);
    return true;
}

// "update 1060.2 ms (GPU 51.8 ms)": the wall time, and the GPU's where its timer gives one
static std::string PassText(const char* pass, double wall_ms, int walls, double gpu_ms, int gpus, bool gpu_timing)
{
    // The caller makes sure walls is not 0; gpus may be, as those results come late. 2120.4 ms
    // over 2 updates reads 1060.2 ms.
    char text[96];
    if (!gpu_timing)
        snprintf(text, sizeof(text), "%s %.1f ms", pass, wall_ms / walls);
    else if (gpus == 0)
        snprintf(text, sizeof(text), "%s %.1f ms (GPU not yet in)", pass, wall_ms / walls);
    else
        snprintf(text, sizeof(text), "%s %.1f ms (GPU %.1f ms)", pass, wall_ms / walls, gpu_ms / gpus);
    return text;
}

static std::string TimesText(const PassSums& sums, bool gpu_timing)
{
    // Without timer queries, only the wall time
    const std::string clock = gpu_timing ? "" : " (wall; no GPU timer)";
    // Each frame draws, so no draws means no frame since the reset, and the divisions below are
    // kept from zero.
    if (sums.wall_draws == 0)
        return "no times yet" + clock;
    std::string draw = PassText("draw", sums.draw_wall_ms, sums.wall_draws, sums.draw_ms, sums.draws, gpu_timing);
    if (sums.wall_updates == 0)
        return "update paused, " + draw + clock;
    return PassText("update", sums.update_wall_ms, sums.wall_updates, sums.update_ms, sums.updates, gpu_timing) +
           ", " + draw + clock;
}

std::string PassTimesText(const FrameTiming& timing)
{
    return TimesText(timing.summary_sums, timing.gpu_timing);
}

FrameFigures TakeFrameFigures(FrameTiming* timing, double now_seconds)
{
    FrameFigures figures;
    // 90 frames in 1.5 s give 60 a second; a second call at the same instant gives 0 rather than a
    // division by zero.
    double seconds = now_seconds - timing->title_sums.since;
    figures.frames_a_second = seconds > 0 ? timing->title_sums.frames / seconds : 0;
    figures.pass_times = TimesText(timing->title_sums, timing->gpu_timing);
    // Only the title's sums start again. Queries still running now are added to the new sums when
    // they come in.
    timing->title_sums = PassSums();
    timing->title_sums.since = now_seconds;
    return figures;
}
