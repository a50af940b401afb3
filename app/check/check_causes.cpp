/*
 * Hands the finished run's summary over in the form the frame causes are judged from, then has the
 * costs judged into the same findings. The summary's picture, stream and cost figures must be
 * filled in first, as RunCheckedFrames does before calling, with the run's lock held.
 */
#include "app/check/check_causes.h"

#include "app/check/check_costs.h"

void ReportFrameFindings(const CheckSummary& summary, const ShaderSetTexts& set, const StreamWatch& watch,
                         Findings* findings)
{
    // Every frame is counted and the last two pictured, so the figures are all of the run's
    FramesSeen seen;
    seen.dir = summary.dir;
    seen.has_geometry = summary.build.has_geometry;
    seen.frames_run = summary.frames_run;
    seen.counted_frames = summary.frames_run;
    // One frame with a count is enough: 0, 0, 5 gives true.
    for (unsigned count : summary.primitives)
        seen.any_primitive = seen.any_primitive || count != 0;
    seen.picture_frame = summary.frames_run;
    seen.lit_pixels = summary.lit_pixels;
    seen.lit_share = summary.lit_share;
    // -1 where fewer than two frames were asked for, with no earlier picture to compare
    seen.changed_share = summary.changed_share;
    seen.last_draw = summary.last_draw;
    seen.written_measured = summary.written_measured;
    seen.written = summary.written;
    seen.never_moved_share = summary.never_moved_share;
    seen.frames_watched = summary.frames_run;
    ReportFrameCauses(seen, set, watch, findings);
    ReportCosts(summary, set, findings);
}
