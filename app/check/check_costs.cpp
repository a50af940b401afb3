#include "app/check/check_costs.h"

#include <algorithm>

#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "sets/minimal_set.h"

// A minimal set's frame beside some of the set's (the second, the third, every
// 20th and the last): run at the same moment, under the same load. It reads the
// set just written and writes the other, which the next frame writes again.
static const int MINIMAL_EVERY = 20;

static double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

PassTimes TimesOf(const FrameTimes& frames)
{
    auto after_first = [](const std::vector<double>& values) {
        return values.size() > 1 ? std::vector<double>(values.begin() + 1, values.end()) : values;
    };
    PassTimes times;
    times.update_ms = Median(after_first(frames.update_ms));
    times.draw_ms = Median(after_first(frames.draw_ms));
    times.update_gpu_ms = Median(after_first(frames.update_gpu_ms));
    times.draw_gpu_ms = Median(after_first(frames.draw_gpu_ms));
    return times;
}

void AddFrameTimes(FrameTimes* times, const QueriedFrame& frame, bool timer)
{
    times->update_ms.push_back(frame.update_ms);
    times->draw_ms.push_back(frame.draw_ms);
    times->update_cpu_ms.push_back(frame.update_cpu_ms);
    times->draw_cpu_ms.push_back(frame.draw_cpu_ms);
    if (timer) {
        times->update_gpu_ms.push_back(frame.update_gpu_ms);
        times->draw_gpu_ms.push_back(frame.draw_gpu_ms);
    }
}

bool MinimalBeside(int frame, int frames)
{
    return frame >= 2 && (frame <= 3 || frame % MINIMAL_EVERY == 0 || frame == frames);
}

// One frame of the minimal set's; warm_up: llvmpipe builds the programs at their
// first draw, and that frame is not counted
static void RunMinimalFrame(MinimalSet* minimal, int frame_index, bool warm_up)
{
    if (minimal->programs.update == 0 || minimal->programs.draw == 0)
        return;
    // Its passes are the checker's own: not the set's frame, and not timed by the watchdog
    SayGlFrame(GL_WORK_OWN);
    QueriedFrame frame = RunQueriedFrame(minimal->programs, frame_index, minimal->queries, nullptr, nullptr);
    if (warm_up)
        return;
    AddFrameTimes(&minimal->times, frame, minimal->queries.timer);
    minimal->draw = frame.counts;
}

void StartMinimalSet(MinimalSet* minimal, bool with_geometry)
{
    // Queries of their own, so that no count of the minimal set's can reach the set's
    StartQueries(&minimal->queries);
    minimal->programs = BuildMinimalSet(with_geometry);
    RunMinimalFrame(minimal, 1, true);
}

void RunMinimalBeside(MinimalSet* minimal, int frame_index)
{
    RunMinimalFrame(minimal, frame_index, false);
}

SetTimings TimingsOf(const FrameTimes& frames, bool after_first)
{
    auto from = [after_first](const std::vector<double>& values) {
        return after_first && values.size() > 1 ? std::vector<double>(values.begin() + 1, values.end()) : values;
    };
    SetTimings timings;
    timings.update = {from(frames.update_ms), from(frames.update_cpu_ms), from(frames.update_gpu_ms)};
    timings.draw = {from(frames.draw_ms), from(frames.draw_cpu_ms), from(frames.draw_gpu_ms)};
    return timings;
}

void EndMinimalSet(MinimalSet* minimal, const FrameTimes& set_times, CheckSummary* summary)
{
    EndQueries(&minimal->queries);
    DeleteSetPrograms(minimal->programs);
    // The warm-up frame is left out by TimesOf: its place is put back
    FrameTimes padded = minimal->times;
    for (std::vector<double>* values :
         {&padded.update_ms, &padded.draw_ms, &padded.update_gpu_ms, &padded.draw_gpu_ms})
        if (!values->empty())
            values->insert(values->begin(), values->front());
    summary->minimal_times = TimesOf(padded);
    summary->minimal_draw = minimal->draw;
    // NOTE: the suite runs as many checks as cores, and under that load the medians
    // of the wall time warned of clean sets at 2.9 times the minimal's: the costs are
    // weighed on the least frames of the clock the load moves least
    SetTimings set = TimingsOf(set_times, true), beside = TimingsOf(minimal->times, false);
    summary->costs = JudgeCosts(set, beside, CostClockFor(SoftwareRenderer(summary->build.renderer), set, beside));
    summary->update_over_minimal = summary->costs.update.over_minimal;
    summary->draw_over_minimal = summary->costs.draw.over_minimal;
}

void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings)
{
    DrawWork work;
    work.set = summary.last_draw;
    work.minimal = summary.minimal_draw;
    work.points = PARTICLE_COUNT;
    ReportPassCosts(summary.dir, summary.build, set, summary.costs, work, findings);
}
