// zuna's first N frames with the set's streams, primitives and picture watched.
#pragma once

#include "app/check/check_run.h"
#include "gl/gl_window.h"

// Runs frames 1 to run->summary.frames_asked on run->programs as zuna does, each
// pass timed and the draw's stages counted, with a minimal set's frames beside
// some of them for the costs; adds the findings on the streams, the primitives
// drawn, the last picture and the costs.
void RunCheckedFrames(GlWindow* gl_window, CheckRun* run);
