#include "app/live/live_costs.h"

#include "app/cpu_clock.h"
#include "app/frame_watchdog.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "sets/minimal_set.h"

// The build's updates 2 to 10 are weighed (the first may still hold the driver's
// work on the new programs), a minimal frame beside each of the last three; where
// the minimal programs are new, one more before them, not counted, in which the
// driver builds their code
static const int WEIGHED_FROM = 2;
static const int WEIGHED_TO = READ_BACK_EVERY;
static const int MINIMAL_BESIDE = 3;

void EndLiveCosts(LiveCosts* costs)
{
    if (!costs->built)
        return;
    EndDrawQueries(costs->queries);
    DeleteSetPrograms(costs->programs);
}

static void Add(PassTimings* timings, double wall_ms, double cpu_ms)
{
    timings->wall_ms.push_back(wall_ms);
    timings->cpu_ms.push_back(cpu_ms);
}

static double Since(double start, double end)
{
    return start >= 0 && end >= start ? end - start : -1;
}

// One frame of the minimal set's after the build's, under the same load: it reads
// the set just written and writes the other, which the next update writes again;
// its draw goes to the back buffer the next frame clears, never shown
static void RunMinimalFrame(LiveSession* session, bool counted)
{
    LiveCosts* costs = &session->costs;
    if (costs->programs.update == 0 || costs->programs.draw == 0)
        return;
    FrameSets sets = SetsOfFrame(session->frame_index);
    // Its passes are zuna-live's own: not the build's frame, and not the watchdog's
    SayGlFrame(GL_WORK_OWN);
    WatchdogDoing(NULL);
    double update_start = GlClockSeconds() * 1e3, update_cpu = ProcessCpuMs();
    RunSimulationPass(costs->programs.update, sets);
    double draw_start = GlClockSeconds() * 1e3, draw_cpu = ProcessCpuMs();
    BeginDrawCounts(costs->queries);
    RunDrawPass(costs->programs.draw, sets.source);
    EndDrawCounts(costs->queries);
    costs->minimal_draw = ReadDrawCounts(costs->queries);
    double end = GlClockSeconds() * 1e3, end_cpu = ProcessCpuMs();
    if (!counted)
        return;
    Add(&costs->minimal.update, draw_start - update_start, Since(update_cpu, draw_cpu));
    Add(&costs->minimal.draw, end - draw_start, Since(draw_cpu, end_cpu));
}

void WeighLiveFrame(LiveSession* session, const LiveFrameCost& frame, FrameFindings* found)
{
    LiveCosts* costs = &session->costs;
    if (costs->build != session->builds.good.number) {
        // A new build's frames are weighed afresh; the minimal set's programs are kept
        costs->build = session->builds.good.number;
        costs->updates = 0;
        costs->set = SetTimings();
        costs->minimal = SetTimings();
        costs->judged = false;
    }
    if (costs->judged)
        return;
    int update = ++costs->updates;
    if (update >= WEIGHED_FROM && update <= WEIGHED_TO) {
        Add(&costs->set.update, frame.update_wall_ms, frame.update_cpu_ms);
        Add(&costs->set.draw, frame.draw_wall_ms, frame.draw_cpu_ms);
    }
    bool with_geometry = session->builds.good.set_build.has_geometry;
    int first_beside = WEIGHED_TO - MINIMAL_BESIDE + 1;
    if (update == first_beside - 1 && (!costs->built || costs->with_geometry != with_geometry)) {
        if (!costs->built)
            StartDrawQueries(&costs->queries);
        DeleteSetPrograms(costs->programs);
        costs->programs = BuildMinimalSet(with_geometry);
        costs->built = true;
        costs->with_geometry = with_geometry;
        RunMinimalFrame(session, false);
    }
    if (update >= first_beside && update <= WEIGHED_TO)
        RunMinimalFrame(session, true);
    if (update < WEIGHED_TO)
        return;
    costs->judged = true;
    CostClock clock = CostClockFor(SoftwareRenderer(GlString(GL_RENDERER)), costs->set, costs->minimal);
    CostVerdict verdict = JudgeCosts(costs->set, costs->minimal, clock);
    DrawWork work;
    work.set = session->diagnoses.seen.last_draw;
    work.minimal = costs->minimal_draw;
    work.points = PARTICLE_COUNT;
    ReportPassCosts(session->shown_dir, session->builds.good.set_build, session->builds.good.texts, verdict, work, &found->frames);
}
