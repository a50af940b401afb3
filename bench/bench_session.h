// A zuna-live session's GL started and ended on real GL as its main starts and
// ends it, for the benchmarks that run its pieces.
#pragma once

#include "app/live/live_build.h"
#include "app/live/live_costs.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_frame.h"
#include "app/live/live_history.h"
#include "app/live/live_trace.h"
#include "app/live/live_session.h"
#include "gl/companion_gl.h"
#include "tests/support/real_run.h"

inline GlWindow& StartBenchSession(LiveSession* session)
{
    SeedRealRun();
    GlWindow& gl_window = StartRealGl();
    LoadCompanionGlEntryPoints();
    StartFrameTiming(&session->timing);
    StartDrawQueries(&session->diagnoses.queries);
    return gl_window;
}

inline void EndBenchSession(LiveSession* session)
{
    EndTrace(&session->trace);
    HistoryClose(&session->history);
    EndFrameTiming(&session->timing);
    EndDrawQueries(session->diagnoses.queries);
    EndDiagnoses(&session->diagnoses);
    EndLiveCosts(&session->costs);
    DeleteLiveBuilds(session);
    EndRealRun();
}
