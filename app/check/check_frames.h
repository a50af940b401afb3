// zuna's first N frames with the set's streams, primitives and picture watched.
#pragma once

#include "app/check/check_summary.h"
#include "app/findings.h"
#include "gl/gl_window.h"

// Runs frames 1 to summary->frames_asked as zuna does, then adds the findings on
// the streams, the primitives drawn and the last picture.
void RunCheckedFrames(GlWindow* gl_window, CheckSummary* summary, Findings* findings);
