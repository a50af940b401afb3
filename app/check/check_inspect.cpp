/*
 * Reruns single particles through instrumented copies of the set's shaders, to tell which
 * statement gave which value. InstrumentUpdate prepares the update's copy once the set is read;
 * InspectAsked and InspectMadeFrames then run it on a particle's words from before and after a
 * real update. ReportInspectedNonFinite turns the results kept in inspect.made into findings, and
 * EndInspects frees the copies. The summary is shared with the guard's thread, so it is written
 * under run->mutex, which is taken after the GL work and not during it.
 */
#include "app/check/check_inspect.h"

#include <mutex>

#include "app/check/check_run.h"
#include "app/frame_watchdog.h"
#include "particles/particle_states.h"
#include "sets/set_reading.h"

// The step the watchdog names while the copy runs
static const char INSPECT_STEP[] = "the inspect of a particle's update";
static const char DRAW_STEP[] = "the inspect of a particle's draw";

// A particle of -1 and a frame of 0 stand for options not given. K is held against the frame count
// only when --frames was given: K of 700 fails with --frames 600, but without it the run is made
// 700 frames long.
std::string CheckInspectArguments(const CheckInspect& inspect, int frames, bool frames_given)
{
    if (inspect.particle >= 0 && inspect.frame == 0)
        return "--inspect needs --frame K";
    if (inspect.particle < 0 && inspect.frame != 0)
        return "--frame needs --inspect I";
    if (inspect.particle >= 0 && frames_given && inspect.frame > frames)
        return "--frame K is past the frames run, " + std::to_string(frames) + ": " + std::to_string(inspect.frame);
    return "";
}

void InstrumentUpdate(CheckRun* run)
{
    InspectCopy* copy = &run->inspect.copy;
    InstrumentCopy(copy, PathInSet(run->set.dir, FILE_UPDATE_VERTEX), run->set.Text(FILE_UPDATE_VERTEX));
    std::lock_guard<std::timed_mutex> lock(run->mutex);
    run->summary.inspected.file = copy->file;
    run->summary.inspected.instrumented = true;
    run->summary.inspected.why_not = copy->why_not;
}

static ParticleInspect Inspect(CheckRun* run, const uint32_t before[][PARTICLE_WORDS],
                               const uint32_t (*after)[PARTICLE_WORDS], int particle, int frame)
{
    // Named before the copy runs and cleared right after, so that a hang in between is put down to
    // the inspect and later work is not.
    WatchdogDoing(INSPECT_STEP);
    ParticleInspect inspect = InspectParticle(&run->inspect.copy, run->programs.update, before, after, particle, frame);
    WatchdogDoing(nullptr);
    return inspect;
}

void InspectAsked(CheckRun* run, int frame, FrameSets sets)
{
    const CheckInspect& asked = run->inspect;
    if (asked.particle < 0 || frame != asked.frame)
        return;
    uint32_t before[STREAM_COUNT][PARTICLE_WORDS], after[STREAM_COUNT][PARTICLE_WORDS];
    // The source still holds the streams the update read and the destination those it wrote, so
    // this must come after the frame's update and before either set is written again.
    ReadParticle(sets.source, asked.particle, before);
    ReadParticle(sets.destination, asked.particle, after);
    ParticleInspect inspect = Inspect(run, before, after, asked.particle, frame);
    // The draw of the frame reads the streams the update wrote
    DrawCopies* draw = &run->inspect.draw;
    if (!draw->instrumented)
        InstrumentDraw(draw, PathInSet(run->set.dir, FILE_RENDER_VERTEX), run->set.Text(FILE_RENDER_VERTEX),
                       PathInSet(run->set.dir, FILE_RENDER_GEOMETRY), run->set.Text(FILE_RENDER_GEOMETRY));
    WatchdogDoing(DRAW_STEP);
    std::vector<DrawStageInspect> draw_stages = InspectDraw(draw, run->programs.draw, after, asked.particle, frame);
    WatchdogDoing(nullptr);
    // Taken once both inspects are done, so a report from the guard's thread finds all these
    // fields set or none.
    std::lock_guard<std::timed_mutex> lock(run->mutex);
    run->summary.inspected.inspect = inspect;
    run->summary.inspected.draw_stages = draw_stages;
    run->summary.inspected.ran = true;
    // Copied again after InstrumentUpdate did so, as running the copy may have found a new reason.
    run->summary.inspected.why_not = run->inspect.copy.why_not;
}

void InspectMadeFrames(CheckRun* run, const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT])
{
    size_t before = run->inspect.made.size();
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (!wanted[stream] || made[stream].frame == 0 || !made[stream].particle_read)
            continue;
        // One update can make several streams non-finite in the same particle. If streams 0 and 1
        // both point at particle 7 in frame 12, the first inspect serves both.
        bool done = false;
        for (const ParticleInspect& inspect : run->inspect.made)
            done = done || (inspect.frame == made[stream].frame && inspect.particle == made[stream].first_particle);
        if (done)
            continue;
        run->inspect.made.push_back(Inspect(run, made[stream].particle_before, made[stream].particle_after,
                                            made[stream].first_particle, made[stream].frame));
    }
    // Without a new inspect the copy did not run here, so the summary has nothing to take over.
    if (run->inspect.made.size() == before)
        return;
    std::lock_guard<std::timed_mutex> lock(run->mutex);
    run->summary.inspected.why_not = run->inspect.copy.why_not;
}

void ReportInspectedNonFinite(CheckRun* run)
{
    std::lock_guard<std::timed_mutex> lock(run->mutex);
    for (const ParticleInspect& inspect : run->inspect.made) {
        if (!inspect.non_finite)
            continue;
        std::string text = inspect.error;
        // The copy ran, but not as the real update did: what it names may not be what happened
        if (!inspect.outputs_equal)
            text += " (in the instrumented copy's run, whose outputs differ from the real run's)";
        AddFinding(&run->findings, run->inspect.copy.file, inspect.line, inspect.column, "error", text);
    }
}

// Needs the GL context, so it goes before ShutDown. It is also called when the build failed and
// nothing was instrumented.
void EndInspects(CheckRun* run)
{
    DeleteInspectCopy(&run->inspect.copy);
    DeleteDrawCopies(&run->inspect.draw);
}
