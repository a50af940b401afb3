// A zuna-live session's GL started on real GL as its main starts it, for the
// benchmarks that run its pieces.
#pragma once

#include "app/live/live_frame.h"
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
