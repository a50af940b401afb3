#include "app/check/check_frames.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/check/check_causes.h"
#include "app/check/check_costs.h"
#include "app/check/check_guard.h"
#include "app/check/check_inspect.h"
#include "app/check/check_queries.h"
#include "app/frame_watchdog.h"
#include "app/main_window.h"
#include "gl/back_buffer.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "sets/frame_causes.h"
#include "sets/made_frames.h"
#include "sets/stream_watch.h"

// The steps the watchdog names, with the frame and the files the guard adds
static const char UPDATE_STEP[] = "the update pass";
static const char DRAW_STEP[] = "the draw pass";

// The read-back of `frame` found a stream non-finite that the one before did not:
// the frames since that one, kept in `clean`, made again to find the frame it was made in
static void FindWhereMade(const CheckRun& run, const StateCopy& clean, int frame, StreamWatch* watch,
                          MadeFrame made[STREAM_COUNT], bool wanted[STREAM_COUNT])
{
    bool any = false;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        wanted[stream] = watch->first_bad_frame[stream] == frame && !watch->made_found[stream];
        any = any || wanted[stream];
    }
    if (!any)
        return;
    FindMadeFrames(clean, frame, wanted, [&](int again) {
        // Named as a frame made again from the state kept at the clean read-back
        SayGlFrame(again, GL_WORK_UPDATE_PASS, GL_WORK_NO_BUILD, clean.frame);
        WatchdogDoing(UPDATE_STEP);
        RunSimulationPass(run.programs.update, SetsOfFrame(again));
        WatchdogDoing(nullptr);
    }, made);
    NoteMadeFrames(made, wanted, frame, watch);
}

void RunCheckedFrames(GlWindow* gl_window, CheckRun* run)
{
    CheckSummary* summary = &run->summary;
    const int frames = summary->frames_asked;
    StreamWatch watch;
    StartStreamWatch(&watch);
    // Frame 1 reads set 0 as seeded
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        ReadStream(0, stream, &watch.previous[stream]);
    WriteTraceRows(&run->trace, 0, 0);
    // The state of the last read-back, from which the frames after it can be made again
    StateCopy clean;
    KeepState(&clean, 0);
    // The series' pictures of the frames since the last read-back
    std::vector<std::vector<unsigned char>> since_read;
    std::vector<unsigned char> picture(BACK_BUFFER_RGB_BYTES), before(BACK_BUFFER_RGB_BYTES), written_picture;
    FrameQueries queries;
    StartQueries(&queries);
    FrameTimes times;
    MinimalSet minimal;
    StartMinimalSet(&minimal, summary->build.has_geometry);

    // main's frames without F5, as zuna-snapshot runs them
    DrainMessageQueue();
    PrintCheckProgress(run, 0, frames);
    int frame_index = 1;
    for (int frame = 1; frame <= frames; frame++) {
        SayGlFrame(frame);
        QueriedFrame measured = RunQueriedFrame(run->programs, frame_index, queries, UPDATE_STEP, DRAW_STEP);
        int written_set = SetsOfFrame(frame_index).destination;
        InspectAsked(run, frame, SetsOfFrame(frame_index));
        frame_index = NextFrameIndex(frame_index);
        // The series' picture of each frame, read before presenting as the last one is
        std::vector<unsigned char> frame_picture;
        if (summary->series.wanted) {
            frame_picture.resize(BACK_BUFFER_RGB_BYTES);
            ReadBackBufferRgb(frame_picture.data());
        }
        // After presenting, the back buffer's content is undefined
        if (frame >= frames - 1) {
            picture.swap(before);
            ReadBackBufferRgb(picture.data());
        }
        // The last frame's draw again, for the pixels it writes whatever their colour
        if (frame == frames) {
            SayGlWork(GL_WORK_DRAW_PASS, 0);
            WatchdogDoing(DRAW_STEP);
            DrawWrittenPixels(run->programs.draw, written_set, &written_picture);
            WatchdogDoing(nullptr);
        }
        gl_window->Present();
        DrainMessageQueue();
        WriteTraceRows(&run->trace, frame, written_set);
        if (summary->series.wanted)
            since_read.push_back(frame_picture);
        bool read_back = frame % READ_BACK_EVERY == 0 || frame == frames;
        MadeFrame made[STREAM_COUNT];
        bool made_wanted[STREAM_COUNT] = {};
        int read_before = clean.frame;
        if (read_back) {
            WatchStreams(written_set, frame, &watch);
            FindWhereMade(*run, clean, frame, &watch, made, made_wanted);
            InspectMadeFrames(run, made, made_wanted);
            KeepState(&clean, frame);
        }
        size_t minimal_measured = minimal.times.update_ms.size();
        if (MinimalBeside(frame, frames))
            RunMinimalBeside(&minimal, frame_index);
        {
            std::lock_guard<std::timed_mutex> lock(run->mutex);
            if (summary->series.wanted) {
                AddFrameToSeries(&summary->series, frame, frames, measured.update_ms, measured.draw_ms,
                                 LitPixels(frame_picture), frame_picture);
                AddCpuTimesToSeries(&summary->series, false, measured.update_cpu_ms, measured.draw_cpu_ms);
                if (minimal.times.update_ms.size() > minimal_measured) {
                    AddMinimalFrameToSeries(&summary->series, frame, minimal.times.update_ms.back(),
                                            minimal.times.draw_ms.back());
                    AddCpuTimesToSeries(&summary->series, true, minimal.times.update_cpu_ms.back(),
                                        minimal.times.draw_cpu_ms.back());
                }
                AddReadBacksToSeries(&summary->series, watch, frame_picture);
                for (int stream = 0; stream < STREAM_COUNT; stream++)
                    if (made_wanted[stream] && made[stream].frame > read_before)
                        AddMadeFrameToSeries(&summary->series, made[stream].frame, made[stream].figures,
                                             since_read[made[stream].frame - read_before - 1]);
                AddTracedToSeries(&summary->series, run->trace.particles, written_set);
            }
            summary->primitives.push_back(measured.counts.primitives);
            summary->last_draw = measured.counts;
            AddFrameTimes(&times, measured, queries.timer);
            summary->times = TimesOf(times);
            summary->timer_queries = queries.timer;
            summary->frames_run = frame;
        }
        if (read_back)
            since_read.clear();
        PrintCheckProgress(run, frame, frames);
        if (frame == 1)
            CheckGuardFirstFrameDone(run);
    }
    EndQueries(&queries);
    DeleteStateCopy(&clean);

    int never_moved = 0;
    for (bool moved : watch.moved)
        never_moved += !moved;
    // The minimal set's end deletes its GL objects: on a copy, outside the lock
    CheckSummary ended = *summary;
    EndMinimalSet(&minimal, times, &ended);
    std::lock_guard<std::timed_mutex> lock(run->mutex);
    *summary = std::move(ended);
    summary->never_moved_share = (double)never_moved / PARTICLE_COUNT;
    summary->update_changed = watch.changed;
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        if (watch.first_bad_frame[stream] != 0)
            summary->non_finite.push_back(
                {CAPTURE_NAMES[stream], watch.first_bad_frame[stream], watch.bad_then[stream], watch.bad_now[stream]});

    long long lit = LitPixels(picture), changed = ChangedPixels(picture, before);
    summary->picture_frame = frames;
    summary->lit_pixels = lit;
    summary->lit_share = (double)lit / PIXELS;
    summary->changed_share = frames >= 2 ? (double)changed / PIXELS : -1;
    summary->written_measured = !written_picture.empty();
    summary->written = WrittenPixels(written_picture);
    ReportFrameFindings(*summary, run->set, watch, &run->findings);
}
