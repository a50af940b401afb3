// zuna's first N frames with the set's streams, primitives and picture watched.
#pragma once

#include "app/check/check_summary.h"
#include "app/findings.h"
#include "app/set_reading.h"
#include "gl/gl_window.h"

// Runs frames 1 to summary->frames_asked as zuna does, each pass timed and the
// draw's stages counted, then a minimal set's few frames for the costs; adds the
// findings on the streams, the primitives drawn, the last picture and the costs.
void RunCheckedFrames(GlWindow* gl_window, const ShaderSetTexts& set, CheckSummary* summary, Findings* findings);
