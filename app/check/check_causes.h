// Why a checked run's picture or streams went wrong, and where in the set's text
// the cause lies.
#pragma once

#include "app/check/check_summary.h"
#include "sets/frame_causes.h"
#include "sets/set_reading.h"
#include "sets/stream_watch.h"

// The findings on the streams, the primitives drawn, the last picture and the
// costs, from the summary of the frames run and what the read-backs saw
void ReportFrameFindings(const CheckSummary& summary, const ShaderSetTexts& set, const StreamWatch& watch,
                         Findings* findings);
